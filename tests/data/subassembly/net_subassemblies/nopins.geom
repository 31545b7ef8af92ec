# The template's own element names no pins: it cannot be expanded.
sub, name=SUB, pins=, kind=nopins
n, name=IN, x=0, y=0
