#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/flow/run_interface.hpp"

namespace thp::testsupport {

// Records every call a run makes on its user interface, in order: messages as
// their text, the others as "choose", "busy", "idle" and "close". The report
// behind the message that ends a run is kept apart.
class RecordingUi : public RunUserInterface {
 public:
  std::optional<std::filesystem::path> choice;  // what the chooser answers
  std::vector<std::string> events;
  std::vector<std::string> details;

  std::optional<std::filesystem::path> chooseExchangeDocument(const FileOpenDialog&) override {
    events.emplace_back("choose");
    return choice;
  }
  void showMessage(std::string_view message) override { events.emplace_back(message); }
  void showReport(std::string_view message, std::string_view text) override {
    events.emplace_back(message);
    details.emplace_back(text);
  }
  void setBusy(bool busy) override { events.emplace_back(busy ? "busy" : "idle"); }
  void closeDialog() override { events.emplace_back("close"); }
};

}  // namespace thp::testsupport
