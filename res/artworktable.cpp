/*
 * Holds the pictures' sizes, colours and wording in constant tables and gives read-only access to
 * them. The drawing program walks the spans and names each PNG after the row's id, so an id used
 * twice within one table would overwrite the earlier picture. Button faces carry only a look and a
 * state; their colours sit in a separate style table, which StyleOf searches by that pair. Bitmaps
 * can refer to each other by id, and FindBitmap resolves those references. The tables last as long
 * as the program, so spans, references and pointers into them stay valid.
 */
#include "artworktable.h"

#include "pictureids.h"

#include <algorithm>
#include <cstdlib>

namespace artwork {

namespace {

using enum Look;
using enum FaceState;
using namespace picture;

// Normal, pressed and over face of each button; the disabled face is the
// normal one again, which the button dims. The two Convert buttons are of one
// height, side by side.
constexpr ButtonFace kButtonFaces[] = {
    {kAddFiles.normal, 156, 44, Banner, Normal, Glyph::SheetPlus, "Add File(s)"},
    {kAddFiles.pressed, 156, 44, Banner, Pressed, Glyph::SheetPlus, "Add File(s)"},
    {kAddFiles.over, 156, 44, Banner, Over, Glyph::SheetPlus, "Add File(s)"},
    {kAddFolder.normal, 156, 44, Banner, Normal, Glyph::FolderPlus, "Add Folder"},
    {kAddFolder.pressed, 156, 44, Banner, Pressed, Glyph::FolderPlus, "Add Folder"},
    {kAddFolder.over, 156, 44, Banner, Over, Glyph::FolderPlus, "Add Folder"},
    {kRemoveSelected.normal, 156, 44, Banner, Normal, Glyph::CrossInCircle, "Remove Selected"},
    {kRemoveSelected.pressed, 156, 44, Banner, Pressed, Glyph::CrossInCircle, "Remove Selected"},
    {kRemoveSelected.over, 156, 44, Banner, Over, Glyph::CrossInCircle, "Remove Selected"},
    {kRemoveAll.normal, 138, 44, Banner, Normal, Glyph::CrossInCircles, "Remove All"},
    {kRemoveAll.pressed, 138, 44, Banner, Pressed, Glyph::CrossInCircles, "Remove All"},
    {kRemoveAll.over, 138, 44, Banner, Over, Glyph::CrossInCircles, "Remove All"},
    {kConvertAll.normal, 144, 50, Convert, Normal, Glyph::CirclingArrows, "Convert All"},
    {kConvertAll.pressed, 144, 50, Convert, Pressed, Glyph::CirclingArrows, "Convert All"},
    {kConvertAll.over, 144, 50, Convert, Over, Glyph::CirclingArrows, "Convert All"},
    {kStop.normal, 39, 25, Stop, Normal, Glyph::None, "STOP"},
    {kStop.pressed, 39, 25, Stop, Pressed, Glyph::None, "STOP"},
    {kStop.over, 39, 25, Stop, Over, Glyph::None, "STOP"},
    {kConvertSelected.normal, 186, 50, Convert, Normal, Glyph::CirclingArrows, "Convert Selected"},
    {kConvertSelected.pressed, 186, 50, Convert, Pressed, Glyph::CirclingArrows,
     "Convert Selected"},
    {kConvertSelected.over, 186, 50, Convert, Over, Glyph::CirclingArrows, "Convert Selected"},
    {kHelp.normal, 77, 37, Help, Normal, Glyph::QuestionMark, "HELP"},
    {kHelp.pressed, 77, 37, Help, Pressed, Glyph::QuestionMark, "HELP"},
    {kHelp.over, 77, 37, Help, Over, Glyph::QuestionMark, "HELP"},
};

// Pale glossy blue banner faces, green Convert faces, a small blue Stop face
// that deepens when pressed, and Help, which glows when the pointer is over it.
constexpr FaceStyle kFaceStyles[] = {
    {Banner, Normal, qRgb(244, 250, 255), qRgb(178, 214, 242), qRgb(92, 140, 190),
     qRgb(22, 58, 104), 0, false},
    {Banner, Pressed, qRgb(244, 250, 255), qRgb(178, 214, 242), qRgb(92, 140, 190),
     qRgb(22, 58, 104), 1, false},
    {Banner, Over, qRgb(255, 255, 255), qRgb(204, 232, 255), qRgb(110, 165, 220), qRgb(12, 48, 94),
     0, false},
    {Convert, Normal, qRgb(130, 206, 96), qRgb(46, 142, 48), qRgb(32, 104, 36), qRgb(255, 255, 255),
     0, false},
    {Convert, Pressed, qRgb(130, 206, 96), qRgb(46, 142, 48), qRgb(32, 104, 36),
     qRgb(255, 255, 255), 1, false},
    {Convert, Over, qRgb(160, 228, 124), qRgb(66, 170, 64), qRgb(40, 124, 44), qRgb(255, 255, 255),
     0, false},
    {Stop, Normal, qRgb(112, 170, 232), qRgb(40, 96, 178), qRgb(28, 70, 140), qRgb(255, 255, 255),
     0, false},
    {Stop, Pressed, qRgb(64, 118, 196), qRgb(20, 58, 130), qRgb(16, 44, 104), qRgb(255, 255, 255),
     0, false},
    {Stop, Over, qRgb(146, 196, 246), qRgb(62, 124, 208), qRgb(36, 86, 160), qRgb(255, 255, 255), 0,
     false},
    {Help, Normal, qRgb(108, 172, 236), qRgb(30, 84, 160), qRgb(255, 255, 255), qRgb(16, 44, 84), 0,
     false},
    {Help, Pressed, qRgb(108, 172, 236), qRgb(30, 84, 160), qRgb(255, 255, 255), qRgb(16, 44, 84),
     0, false},
    {Help, Over, qRgb(140, 200, 252), qRgb(46, 110, 196), qRgb(255, 255, 255), qRgb(255, 255, 255),
     0, true},
};

// Named once because the top strip, the first row of the side strip and both ends of the
// advertisement column must be the same colour; a gradient's first and last rows are exactly its
// end stops.
constexpr QRgb kLightBlue = qRgb(177, 224, 255);

// The number after the colours must match the stops given: a gradient has one segment fewer than
// that, so it needs at least 2, and the array holds at most 3. With three stops over 487 rows, row
// 243 is exactly the middle colour (243 / 486 * 2 = 1). The parts of a stack must have its width
// and add up to its height, here 87 + 487 = 574, or drawing ends the program. A stack must not
// contain itself, directly or through a part, since parts are drawn by recursion.
constexpr Bitmap kBitmaps[] = {
    // The top banner.
    {kBanner, 800, 87, Fill::Gradient, {qRgb(144, 195, 230), qRgb(87, 150, 195)}, 2, {}, {}, {}},
    // The 5-pixel strips.
    {kTopStrip, 800, 5, Fill::Gradient, {kLightBlue, kLightBlue}, 2, {}, {}, {}},
    {kSideStrip, 5, 2000, Fill::Gradient, {kLightBlue, qRgb(101, 182, 252)}, 2, {}, {}, {}},
    // The right-hand column around the advertisement panel.
    {kAdColumn,
     800,
     487,
     Fill::Gradient,
     {kLightBlue, qRgb(101, 182, 252), kLightBlue},
     3,
     {},
     {},
     {}},
    // The panel under the file list.
    {kOptionsPanel,
     518,
     184,
     Fill::Panel,
     {qRgb(100, 100, 100), qRgb(243, 249, 255)},
     2,
     {},
     {},
     {}},
    // The backdrop the banner's buttons take their background from.
    {kBannerBackdrop, 800, 574, Fill::Stack, {}, 0, {kBanner, kAdColumn}, {}, {}},
    // Shown in the advertisement panel while no advertisement can be loaded.
    {kSupportPicture,
     kSupportPictureWidth,
     kSupportPictureHeight,
     Fill::SupportPicture,
     {qRgb(255, 255, 255), qRgb(214, 234, 250), qRgb(22, 58, 104)},
     3,
     {},
     "Technical support by telephone",
     "Stuck with a book? Our support team talks you through it on the phone."},
};

// Sizes are in 1x units, so each mark is written at 16 and at 32 pixels. The two colours run from
// light at the top to dark at the bottom.
constexpr StatusMark kStatusMarks[] = {
    {kFinishedMark, 16, Mark::Finished, qRgb(112, 204, 90), qRgb(34, 132, 40)},
    {kFailedMark, 16, Mark::Failed, qRgb(246, 98, 84), qRgb(176, 24, 22)},
};

} // namespace

// The span takes its length from the array, so a new row is drawn without a count to change
// elsewhere. Label sizes are worked out over these rows too: a longer label can shrink the text on
// all buttons of its look.
std::span<const ButtonFace> ButtonFaces()
{
    return kButtonFaces;
}

std::span<const FaceStyle> FaceStyles()
{
    return kFaceStyles;
}

// Row order sets only the order of drawing and listing. A stack may stand before or after its
// parts, because they are drawn afresh from their rows and not read from finished files.
std::span<const Bitmap> Bitmaps()
{
    return kBitmaps;
}

std::span<const StatusMark> StatusMarks()
{
    return kStatusMarks;
}

// Returns a reference, so there is no way to report a missing pair to the caller. A new look or
// state therefore needs its rows in the style table before it is asked for; today four looks times
// three states make twelve rows.
const FaceStyle &StyleOf(Look look, FaceState state)
{
    // The first match wins, so a second row for the same look and state would have no effect.
    const auto *style =
        std::find_if(std::begin(kFaceStyles), std::end(kFaceStyles),
                     [&](const FaceStyle &s) { return s.look == look && s.state == state; });
    if (style == std::end(kFaceStyles))
        std::abort(); // a look without a style is a mistake in the table
    return *style;
}

// Unlike StyleOf, an unknown id is an ordinary result here: the caller gets null and must check
// it, as the stack drawing does before it reads the part's width.
const Bitmap *FindBitmap(int id)
{
    const auto *bitmap = std::find_if(std::begin(kBitmaps), std::end(kBitmaps),
                                      [&](const Bitmap &b) { return b.id == id; });
    return bitmap == std::end(kBitmaps) ? nullptr : bitmap;
}

} // namespace artwork
