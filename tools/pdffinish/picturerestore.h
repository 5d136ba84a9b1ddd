#pragma once

#include <filesystem>
#include <qpdf/QPDF.hh>

// wkhtmltopdf decodes every picture and stores it again as a JPEG of its own, its colour at
// half resolution (4:2:0): thin coloured lines lose half their colour, a photo is compressed
// twice, and line art in PNG gets the blur and ringing of JPEG. Each JPEG image of the PDF that
// shows a picture in `folder` (the same size, and the same pixels but for that compression)
// gets the picture back: a JPEG's own bytes, the pixels of any other picture without
// transparency. Returns how many did.
int restorePictures(QPDF &pdf, const std::filesystem::path &folder);
