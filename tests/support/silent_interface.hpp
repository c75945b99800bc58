#pragma once

// A run's user interface for runs driven by a program: it picks one given
// document, acknowledges every message unseen and shows nothing.
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "formats/run_interface.hpp"

namespace thp::testsupport {

class SilentInterface : public RunUserInterface {
 public:
  explicit SilentInterface(std::filesystem::path document) : document_(std::move(document)) {}
  std::optional<std::filesystem::path> chooseExchangeDocument() override { return document_; }
  void showMessage(std::string_view) override {}
  void setBusy(bool) override {}
  void closeDialog() override {}

 private:
  std::filesystem::path document_;
};

}  // namespace thp::testsupport
