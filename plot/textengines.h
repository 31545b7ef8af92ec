#pragma once
// The text engines of the plot library as this program uses them.
//
// A QwtText made without a format (AutoText) takes the rich-text engine
// when its text merely looks like markup.  Texts of this program hold names
// and values from the network's files, and markup in them could make the
// text document open a file it names (an <img>): here a text is markup only
// where it is set as QwtText::RichText on purpose (labels, whose values are
// escaped); any other text is drawn as it stands.  Rich text is laid out
// with room on both sides, so a label keeps inside the background drawn for
// it.  Idempotent; GUI thread.
void installTextEngines();

class QString;

// `text` as a tool tip shows it as it stands: a text that would be taken for
// markup is turned into markup that shows it unchanged.
QString plainToolTip(const QString &text);

// `html` (rich text of a label) as it may be laid out: the text document
// lays out markup that names a picture, a style sheet or a background image
// by opening that file itself.  Markup that names nothing (line breaks,
// fonts, colours, bold ...) comes back unchanged; markup that names any
// resource gives the label's plain text instead (escaped, line breaks
// kept), so nothing is ever opened.
QString sealedMarkup(const QString &html);
