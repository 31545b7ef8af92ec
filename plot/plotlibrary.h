#pragma once
// The plot library as this program uses it, set up once by every plot of the
// program (network views, characteristic diagrams) before it draws:
//
// - its text engines as installTextEngines (textengines.h) sets them;
// - whole polylines on the raster engine.  The library splits a polyline
//   into pieces of a few points when it draws on a raster device (a work-
//   around for old Qt versions), and every piece starts the pen's dash
//   pattern anew: a dashed or dotted curve of many samples then shows no gap
//   on screen or in a raster image, while a vector file (SVG, PDF) shows it
//   dashed.  Drawn whole, a curve shows the same pattern on every device.
//
// Idempotent; GUI thread.
void setUpPlotLibrary();
