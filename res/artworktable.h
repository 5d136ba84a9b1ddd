#pragma once

// Every picture of the program, as data: change a label, a colour or a size
// here and rebuild. tarnwick_artwork draws them all from these tables.
#include <QRgb>
#include <array>
#include <span>

namespace artwork {

enum class Look { Banner, Convert, Stop, Help };
enum class FaceState { Normal, Pressed, Over };
enum class Glyph {
    None,
    SheetPlus,
    FolderPlus,
    CrossInCircle,
    CrossInCircles,
    CirclingArrows,
    QuestionMark
};

// One button face: the whole picture of a button in one state, label included.
struct ButtonFace
{
    int id;
    int width;
    int height;
    Look look;
    FaceState state;
    Glyph glyph;
    const char *label;
};

// How a look is painted in one state. Shift moves the face right and down,
// which reads as pressed; glow lights the area around the face.
struct FaceStyle
{
    Look look;
    FaceState state;
    QRgb top;
    QRgb bottom;
    QRgb border;
    QRgb label;
    int shift;
    bool glow;
};

enum class Fill {
    Gradient,       // evenly spaced stops from the top row to the bottom row
    Panel,          // a one-pixel border around a flat inside
    Stack,          // other bitmaps' pictures one under the other, by id
    SupportPicture, // the figure with a headset and its caption
};

struct Bitmap
{
    int id;
    int width;
    int height;
    Fill fill;
    // Gradient: its stops; Panel: border, inside; SupportPicture: the
    // background's top and bottom, the caption's colour.
    std::array<QRgb, 3> colours;
    int colourCount;
    // Stack: the bitmaps, top first.
    std::array<int, 2> parts;
    // SupportPicture: the headline and the line under it.
    const char *caption;
    const char *note;
};

// The marks beside a book's Status: a check for a finished book, a cross for a
// failed one, so that they differ in shape as well as in colour.
enum class Mark { Finished, Failed };

// A square mark, written as mark/<id>.png: a disc of the two colours (top to
// bottom) with its sign in white.
struct StatusMark
{
    int id;
    int size;
    Mark mark;
    QRgb top;
    QRgb bottom;
};

// The application's icon, drawn at each of these sizes.
inline constexpr int kIconId = 128;
inline constexpr std::array<int, 8> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

std::span<const ButtonFace> ButtonFaces();
std::span<const FaceStyle> FaceStyles();
std::span<const Bitmap> Bitmaps();
std::span<const StatusMark> StatusMarks();

const FaceStyle &StyleOf(Look look, FaceState state);
const Bitmap *FindBitmap(int id);

} // namespace artwork
