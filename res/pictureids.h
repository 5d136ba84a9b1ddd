#pragma once

// The program's pictures by name. The numbers are the pictures' resource ids
// (:/png/<id>.png, :/bmp/<id>.png, :/mark/<id>.png), which the artwork program
// draws and the window loads; they are kept as the pictures have always been
// numbered.
namespace picture {

// A skinned button's faces. Its disabled face is its normal one, dimmed.
struct Faces
{
    int normal;
    int pressed;
    int over;
};

inline constexpr Faces kAddFiles{144, 189, 143};
inline constexpr Faces kAddFolder{147, 145, 146};
inline constexpr Faces kRemoveSelected{162, 160, 161};
inline constexpr Faces kRemoveAll{159, 157, 158};
inline constexpr Faces kConvertAll{150, 148, 149};
inline constexpr Faces kStop{165, 163, 164};
inline constexpr Faces kConvertSelected{153, 151, 152};
inline constexpr Faces kHelp{156, 154, 155};

// The window's background bitmaps.
inline constexpr int kBanner = 191;         // the top banner
inline constexpr int kTopStrip = 193;       // the 5-pixel strip across the window
inline constexpr int kSideStrip = 194;      // the 5-pixel strip down the left edge
inline constexpr int kAdColumn = 192;       // around the advertisement panel
inline constexpr int kOptionsPanel = 141;   // under the file list
inline constexpr int kBannerBackdrop = 218; // the banner over the column: the buttons' backdrop

// Shown in the advertisement panel while no advertisement can be loaded.
inline constexpr int kSupportPicture = 197;
inline constexpr int kSupportPictureWidth = 245;
inline constexpr int kSupportPictureHeight = 456;

// The marks beside a book's Status.
inline constexpr int kFinishedMark = 231;
inline constexpr int kFailedMark = 232;

} // namespace picture
