#pragma once

#include <filesystem>
#include <qpdf/QPDF.hh>

// wkhtmltopdf decodes every picture and stores it again as a JPEG of its own, its colour at
// half resolution (4:2:0): thin coloured lines lose half their colour, and a photo is
// compressed twice. Each JPEG image of the PDF that shows a JPEG picture in `folder` (the same
// size, and the same pixels but for that second compression) gets the picture's own bytes.
// Returns how many did.
int restorePictures(QPDF &pdf, const std::filesystem::path &folder);
