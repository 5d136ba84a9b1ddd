#pragma once

#include <qpdf/QPDF.hh>

// The renderer embeds only the glyphs a document draws, but names each font as if it were
// whole, so that viewers and tools take it for the full font. Gives every embedded composite
// font the six-letter subset tag ("ABCDEF+Name") that marks a subset.
void nameFontSubsets(QPDF &pdf);
