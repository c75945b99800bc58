/*
 * Shared helpers for the GUI tests: copying the sample exchange document, writing a solution table
 * as a dBASE file, setting an environment variable for one scope, and a scripted user that answers
 * modal dialogs. ScriptedUser holds a queue of steps that the test fills before running code that
 * opens dialogs. A 5 ms timer, which needs a running event loop such as a modal dialog's, looks
 * for the active modal widget. It records each dialog once and hands it to the next step. When no
 * step is left, the dialog is rejected and counted as unexpected.
 */
#include "test_support.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::gui::testing {

void copyExchangeDocument(const std::filesystem::path& file) {
  // Overwriting lets a test copy the document over an earlier one.
  std::filesystem::copy_file(std::filesystem::path(THP_GUI_TEST_DATA) / "instituto.xml", file,
                             std::filesystem::copy_options::overwrite_existing);
}

void writeSoluc(const std::filesystem::path& file, const std::vector<SolucRecord>& records) {
  using testsupport::FieldSpec;
  // DIA and HORA are 4-wide integer fields. Their values go in as decimal text from
  // std::to_string, and the other six are character fields.
  const std::vector<FieldSpec> fields = {
      {"DIA", 'I', 4},   {"HORA", 'I', 4},   {"SESIONES", 'C', 5}, {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10}, {"TAREA", 'C', 10}, {"PROF", 'C', 10},    {"AULA", 'C', 10}};
  std::vector<testsupport::RecordSpec> specs;
  for (const SolucRecord& r : records)
    specs.push_back({{{"DIA", std::to_string(r.dia)},
                      {"HORA", std::to_string(r.hora)},
                      {"SESIONES", r.sesiones},
                      {"CODGRUPO", r.codgrupo},
                      {"ASIG", r.asig},
                      {"TAREA", r.tarea},
                      {"PROF", r.prof},
                      {"AULA", r.aula}}});
  testsupport::writeFile(file, testsupport::dbfBytes(testsupport::DbfLevel::Level7, fields, specs));
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
  qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
  if (wasSet_)
    qputenv(name_, saved_);
  else
    qunsetenv(name_);
}

ScriptedUser::ScriptedUser() {
  // Every 5 ms poll() looks for a new modal dialog.
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  timer_.start();
}

ScriptedUser::~ScriptedUser() { timer_.stop(); }

ScriptedUser& ScriptedUser::acknowledge() {
  // Answers a message box by clicking its Ok button.
  steps_.push_back([](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "expected a message box";
    box->button(QMessageBox::Ok)->click();
  });
  return *this;
}

ScriptedUser& ScriptedUser::choose(const std::filesystem::path& file) {
  const QString name = QString::fromStdString(file.string());
  steps_.push_back([name](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr) << "expected the file dialog";
    files->selectFile(name);
    static_cast<QDialog*>(files)->accept();  // as its Open button does
  });
  return *this;
}

// Clicks every ActionRole button, for example the one that shows the details, then waits 50 ms in
// a nested loop before calling look. Ok is clicked last.
ScriptedUser& ScriptedUser::readDetails(std::function<void(QMessageBox&)> look) {
  steps_.push_back([look](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr) << "expected a message box";
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
    // The box lays itself out again around the details.
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    look(*box);
    box->button(QMessageBox::Ok)->click();
  });
  return *this;
}

ScriptedUser& ScriptedUser::cancel() {
  // Cancels a file dialog, as its Cancel button does.
  steps_.push_back([](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr) << "expected the file dialog";
    files->reject();
  });
  return *this;
}

QStringList ScriptedUser::messages() const {
  // Texts of the message boxes, in the order they were seen.
  QStringList texts;
  for (const Seen& s : seen_)
    if (s.kind == QLatin1String("message")) texts << s.text;
  return texts;
}

void ScriptedUser::poll() {
  // Ignores a missing or hidden modal widget, and any widget already in handled_, so each dialog
  // is recorded and answered only once.
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || !dialog->isVisible()) return;
  if (std::find(handled_.begin(), handled_.end(), dialog) != handled_.end()) return;
  handled_.emplace_back(dialog);

  Seen seen;
  seen.title = dialog->windowTitle();
  seen.hasParentWidget = dialog->parentWidget() != nullptr;
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    seen.kind = QStringLiteral("message");
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) != QMessageBox::ActionRole) seen.buttons << button->text();
    seen.details = box->detailedText();
  } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
    seen.kind = QStringLiteral("file");
    seen.nameFilters = files->nameFilters();
    seen.defaultSuffix = files->defaultSuffix();
  }
  seen_.push_back(seen);

  // With no step queued, the dialog is rejected so the code under test does not wait forever, and
  // unexpected_ counts it.
  if (steps_.empty()) {
    ++unexpected_;
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    return;
  }
  // Steps run first in, first out; the step is removed before it runs.
  const auto step = steps_.front();
  steps_.erase(steps_.begin());
  step(dialog);
}

}  // namespace thp::gui::testing
