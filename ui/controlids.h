#pragma once

// The main window's controls by the object names that tests find them by,
// each beside the number that the rest of the system speaks of it by.
namespace ControlName {
inline constexpr char Stop[] = "stopButton";                       // 1000
inline constexpr char ConvertAll[] = "convertAllButton";           // 1001
inline constexpr char AddFiles[] = "addFilesButton";               // 1002
inline constexpr char RemoveSelected[] = "removeSelectedButton";   // 1003
inline constexpr char FileList[] = "fileList";                     // 1006
inline constexpr char Browse[] = "browseButton";                   // 1008
inline constexpr char RemoveAll[] = "removeAllButton";             // 1011
inline constexpr char OutputFolder[] = "outputFolderEdit";         // 1017
inline constexpr char AboutText[] = "aboutText";                   // 1020, in the About box
inline constexpr char AboutIcon[] = "aboutIcon";                   // 1021, in the About box
inline constexpr char SourceFolderOption[] = "sourceFolderOption"; // 1026
inline constexpr char CustomizeOption[] = "customizeOption";       // 1027
inline constexpr char ConvertSelected[] = "convertSelectedButton"; // 1028
inline constexpr char AddFolder[] = "addFolderButton";             // 1029
inline constexpr char Help[] = "helpButton";                       // 1030
inline constexpr char Progress[] = "progressBar";                  // 1031
inline constexpr char OutputLabel[] = "outputFolderLabel";         // 1033
inline constexpr char WebLink[] = "webLink";                       // 1036
inline constexpr char AdFrame[] = "adFrame";                       // 1038
// Controls of our own, with no number.
inline constexpr char PageSizeLabel[] = "pageSizeLabel";
inline constexpr char PageSize[] = "pageSizeCombo";
inline constexpr char PageWidth[] = "pageWidthEdit";
inline constexpr char PageHeight[] = "pageHeightEdit";
inline constexpr char RunSummary[] = "runSummary";
} // namespace ControlName

namespace ControlId {
// The About entry of the system menu.
inline constexpr int AboutCommand = 0x0010;
} // namespace ControlId
