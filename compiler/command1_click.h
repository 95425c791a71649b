// The one button of ordwin's window: pick a station list in the open-file
// dialog and rebuild qth.dat from it in the program's folder.
#pragma once

#include <cstdint>
#include <string>

namespace compiler {

// The open-file dialog, used through the members the original used.
class FileBrowser {
 public:
  virtual ~FileBrowser() = default;
  std::string DialogTitle;
  std::string InitDir;
  std::uint32_t Flags = 0;
  std::string FileName;  // the picked file's full path; empty when cancelled
  // Shows the dialog, modal; returns when a file was picked or it was cancelled.
  virtual void ShowOpen() = 0;
};

inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x8;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr char StationFileName[] = "qth.dat";

enum class ClickOutcome { Cancelled, Converted };

// Cancelled: nothing was touched and the window waits for another click.
// Converted: qth.dat was rebuilt; the program ends. A failed conversion
// throws stationdb::FileError and leaves the old qth.dat as it was.
ClickOutcome Command1_Click(FileBrowser& FileBrowser, const std::string& program_folder);

}  // namespace compiler
