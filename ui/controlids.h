#pragma once

// The main window's controls by number, and the object names that tests find
// them by. The numbers are the ones the rest of the system speaks of.
namespace ControlId {
inline constexpr int Stop = 1000;
inline constexpr int ConvertAll = 1001;
inline constexpr int AddFiles = 1002;
inline constexpr int RemoveSelected = 1003;
inline constexpr int FileList = 1006;
inline constexpr int Browse = 1008;
inline constexpr int RemoveAll = 1011;
inline constexpr int OutputFolder = 1017;
inline constexpr int AboutText = 1020;
inline constexpr int AboutIcon = 1021;
inline constexpr int SourceFolderOption = 1026;
inline constexpr int CustomizeOption = 1027;
inline constexpr int ConvertSelected = 1028;
inline constexpr int AddFolder = 1029;
inline constexpr int Help = 1030;
inline constexpr int Progress = 1031;
inline constexpr int OutputLabel = 1033;
inline constexpr int WebLink = 1036;
inline constexpr int AdFrame = 1038;
// The About entry of the system menu.
inline constexpr int AboutCommand = 0x0010;
} // namespace ControlId

namespace ControlName {
inline constexpr char Stop[] = "stopButton";
inline constexpr char ConvertAll[] = "convertAllButton";
inline constexpr char AddFiles[] = "addFilesButton";
inline constexpr char RemoveSelected[] = "removeSelectedButton";
inline constexpr char FileList[] = "fileList";
inline constexpr char Browse[] = "browseButton";
inline constexpr char RemoveAll[] = "removeAllButton";
inline constexpr char OutputFolder[] = "outputFolderEdit";
inline constexpr char AboutText[] = "aboutText";
inline constexpr char AboutIcon[] = "aboutIcon";
inline constexpr char SourceFolderOption[] = "sourceFolderOption";
inline constexpr char CustomizeOption[] = "customizeOption";
inline constexpr char ConvertSelected[] = "convertSelectedButton";
inline constexpr char AddFolder[] = "addFolderButton";
inline constexpr char Help[] = "helpButton";
inline constexpr char Progress[] = "progressBar";
inline constexpr char OutputLabel[] = "outputFolderLabel";
inline constexpr char WebLink[] = "webLink";
inline constexpr char AdFrame[] = "adFrame";
} // namespace ControlName
