// The real TransHorvalPladuna.exe, driven as a person would: started by hand
// or by a window standing for Horvalen's, its windows found on the screen,
// its buttons clicked, keys typed, a document typed into its file dialog, its
// messages read and acknowledged; then Horvalen.ini and the tables it wrote.
// Runs under Wine on an X server (scripts/wine-display.sh); pictures of what
// it shows are left in the build tree's screenshots folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/flow/dialog_runs.hpp"
#include "app/flow/layout.hpp"
#include "app/flow/run_report.hpp"
#include "app/win32/MainForm.hpp"
#include "app/win32/report_box.hpp"
#include "app/win32/text.hpp"
#include "driver.hpp"
#include "export/export_run.hpp"
#include "formats/numbers.hpp"
#include "formats/timetable_tables.hpp"
#include "screenshot.hpp"
#include "tests/support/scratch_dir.hpp"

namespace thp::win32::testing {
namespace {

namespace fs = std::filesystem;
namespace layout = flow::layout;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

constexpr const wchar_t* kTitle = L"TransHorvalPladuna";
constexpr int kNameBox = 0x47C;     // the file dialog's file name combo box
constexpr int kOldNameBox = 0x480;  // its edit box in older dialogs

// Horvalen's own settings around the line the dialog writes: comments,
// another section, Windows-1252 accents, CRLF.
std::string horvalenIni(std::string_view transformado) {
  return "; Configuraci\xF3n de Horvalen\r\n[Horvalen]\r\nDirectorio=C:\\HTEMP\r\n"
         "Centro=Instituto de Educaci\xF3n Secundaria\r\n\r\n[Transformadores]\r\nTransformado=" +
         std::string(transformado) + "\r\nUltimo=s\xED\r\n";
}

std::wstring hexadecimal(HWND window) {
  std::wostringstream out;
  out << std::uppercase << std::hex << reinterpret_cast<std::uintptr_t>(window);
  return out.str();
}

std::wstring lf(std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
  return text;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// Every control of the layout at its place in the form, each edge scaled by
// the screen's DPI (at 96 DPI the layout's own numbers), with its text.
void expectLayoutAt(HWND form, int dpi) {
  auto scaled = [dpi](int length) { return MulDiv(length, dpi, USER_DEFAULT_SCREEN_DPI); };
  const RECT client = clientOnScreen(form);
  EXPECT_EQ(client.right - client.left, scaled(layout::kClientWidth));
  EXPECT_EQ(client.bottom - client.top, scaled(layout::kClientHeight));
  for (const layout::Control& c : layout::controls()) {
    SCOPED_TRACE(std::string(c.name));
    HWND window = descendant(form, controlId(c.name));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    const RECT expected{scaled(c.place.left), scaled(c.place.top),
                        scaled(c.place.left + c.place.width), scaled(c.place.top + c.place.height)};
    EXPECT_TRUE(sameRect(placeInParent(window), expected)) << describe(placeInParent(window));
    if (!c.caption.empty()) {
      EXPECT_EQ(textOf(window), widen(c.caption));
    }
  }
}

// The screen's DPI as a program that declares itself DPI-aware sees it.
int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// A value of the current user's registry, set for one test and put back after
// it: the screen's DPI as the display settings set it, what Wine loads.
class RegistrySetting {
 public:
  RegistrySetting(const wchar_t* key, const wchar_t* name, DWORD type, const void* value,
                  DWORD size)
      : name_(name) {
    RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                    &key_, nullptr);
    DWORD oldSize = sizeof old_;
    hadValue_ = RegQueryValueExW(key_, name, nullptr, &oldType_, old_, &oldSize) == ERROR_SUCCESS;
    oldSize_ = oldSize;
    RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(value), size);
  }
  ~RegistrySetting() {
    if (hadValue_)
      RegSetValueExW(key_, name_, 0, oldType_, old_, oldSize_);
    else
      RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
  }
  RegistrySetting(const RegistrySetting&) = delete;
  RegistrySetting& operator=(const RegistrySetting&) = delete;

 private:
  HKEY key_ = nullptr;
  const wchar_t* name_;
  bool hadValue_ = false;
  DWORD oldType_ = 0, oldSize_ = 0;
  BYTE old_[256] = {};
};

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessDPIAware();  // the windows' true pixels, whatever the screen's DPI
    if (runningUnderWine() && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0)
      GTEST_SKIP() << "No X display (Xvfb is not installed): the dialog cannot be shown";
    fs::create_directories(program_.parent_path());
    fs::copy_file(THP_DIALOG, program_);
    fs::create_directories(htemp_);
    fs::copy_file(fs::path(THP_SAMPLES) / "centro.xml", document_);
  }

  std::unique_ptr<Process> start(std::vector<std::wstring> arguments = {},
                                 std::map<std::wstring, std::wstring> environment = {}) {
    environment[L"TRANSHORVAL_HTEMP"] = htemp_.wstring();
    return std::make_unique<Process>(program_, arguments, environment);
  }

  HWND waitForForm(const Process& dialog) {
    HWND form = waitForWindow([&] { return topLevel(dialog.id(), kFormClass); });
    if (form == nullptr) form = waitForWindow([&] { return childForm(); }, 1000);
    return form;
  }

  // The form embedded as a true child of the caller's window.
  HWND childForm() const {
    return host_ ? FindWindowExW(host_->handle(), nullptr, kFormClass, nullptr) : nullptr;
  }

  static HWND control(HWND form, std::string_view name) {
    return descendant(form, controlId(name));
  }

  // The message box (or report box) the dialog shows next.
  static HWND waitForBox(const Process& dialog) {
    return waitForWindow([&] { return topLevel(dialog.id(), L"#32770", kTitle); });
  }

  static void acknowledge(HWND box) {
    click(descendant(box, IDOK));
    EXPECT_TRUE(waitUntil([&] { return IsWindow(box) == FALSE; })) << "the box stays";
  }

  // Types the document's full path into the file dialog's name box and opens it.
  static void chooseInFileDialog(const Process& dialog, const fs::path& document,
                                 const char* picture = nullptr) {
    HWND files = waitForWindow([&] { return topLevel(dialog.id(), L"#32770", L"Archivo XML"); });
    ASSERT_NE(files, nullptr) << "no file dialog \"Archivo XML\"";
    if (picture != nullptr) screenshot(picture, screenRect(files));
    HWND name = nullptr;
    if (HWND box = descendant(files, kNameBox)) {
      const auto edits = descendants(box, L"Edit");
      name = edits.empty() ? box : edits.front();
    }
    if (name == nullptr) name = descendant(files, kOldNameBox);
    ASSERT_NE(name, nullptr) << "no file name box";
    const std::wstring path = document.wstring();
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    press(files, {VK_RETURN});
    EXPECT_TRUE(waitUntil([&] { return IsWindow(files) == FALSE; })) << "the file dialog stays";
  }

  static void screenshot(const std::string& name, const RECT& area) {
    const fs::path file = fs::path(THP_SCREENSHOT_DIR) / (name + ".png");
    Sleep(300);  // let the last paint reach the X server
    EXPECT_TRUE(saveScreenshot(area, file)) << file;
  }

  // The six tables as the export writes them from the sample document.
  void expectTablesOfTheSample() {
    ScratchDir reference("thp-reference");
    exporter::ExportSettings settings;
    settings.workingDirectory = reference.path();
    settings.decimalSeparator = numbers::localeDecimalSeparator();
    exporter::exportDocument(document_, settings);
    for (const std::string& table : tables::exportedFileNames()) {
      SCOPED_TRACE(table);
      const std::string written = readFile(htemp_ / table);
      EXPECT_FALSE(written.empty());
      EXPECT_TRUE(written == readFile(reference.path() / table));
    }
  }

  std::string ini() const { return readFile(program_.parent_path() / flow::kResultFile); }

  ScratchDir dir_{"thp-dialog"};
  fs::path program_ = dir_.path() / "programa" / "TransHorvalPladuna.exe";
  fs::path htemp_ = dir_.path() / "HTEMP";
  fs::path document_ = dir_.path() / "centro.xml";
  std::unique_ptr<HostWindow> host_;
};

// Every control at its place at 96 DPI, with its text; the keyboard as the
// dialog answers it.
TEST_F(Dialog, ByHandDrawsTheLayoutAndAnswersTheKeyboard) {
  auto dialog = start();
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(textOf(form), widen(layout::kCaption));
  if (runningUnderWine()) {
    EXPECT_EQ(screenDpi(), 96) << "the test prefix's screen";
  }
  expectLayoutAt(form, screenDpi());
  screenshot("interactive", screenRect(form));

  // Tab walks the buttons in the layout's order, Shift+Tab back.
  ASSERT_TRUE(waitUntil([&] { return focusOf(form) == control(form, "BExportar"); }));
  for (const char* next : {"BImportar", "Button1", "BClose", "BExportar"}) {
    press(form, {VK_TAB});
    EXPECT_TRUE(waitUntil([&] { return focusOf(form) == control(form, next); }, 5000)) << next;
    // The default button follows the focus, so Return presses the focused one.
    EXPECT_TRUE(waitUntil(
        [&] {
          return (GetWindowLongPtrW(control(form, next), GWL_STYLE) & BS_TYPEMASK) ==
                 BS_DEFPUSHBUTTON;
        },
        5000))
        << next << " is not the default button";
  }
  press(form, {VK_TAB}, {VK_SHIFT});
  EXPECT_TRUE(waitUntil([&] { return focusOf(form) == control(form, "BClose"); }, 5000));

  // Escape leaves it open (the Tab after it has been answered, so it has too).
  press(form, {VK_ESCAPE, VK_TAB});
  EXPECT_TRUE(waitUntil([&] { return focusOf(form) == control(form, "BExportar"); }, 5000));
  EXPECT_TRUE(IsWindow(form));

  // Alt+S is "&Salir"; by hand, no Horvalen.ini is written.
  press(form, {'S'}, {VK_MENU});
  EXPECT_TRUE(dialog->waitForExit());
  EXPECT_FALSE(fs::exists(program_.parent_path() / flow::kResultFile));
}

// A document typed into the file dialog is exported; "Proceso finalizado"
// opens the run's report on request, copyable, and the dialog stays.
TEST_F(Dialog, ByHandExportsAndShowsTheReportOnRequest) {
  auto dialog = start();
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  click(control(form, "BExportar"));
  chooseInFileDialog(*dialog, document_, "file-dialog");
  HWND box = waitForBox(*dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messageText(box), L"Proceso finalizado");
  HWND details = descendant(box, kReportDetailsText);
  ASSERT_NE(details, nullptr);
  EXPECT_FALSE(IsWindowVisible(details)) << "the report shows only on request";
  screenshot("report", screenRect(box));

  click(descendant(box, kReportDetailsButton));
  ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(details) != FALSE; }));
  const LONG_PTR style = GetWindowLongPtrW(details, GWL_STYLE);
  EXPECT_NE(style & ES_READONLY, 0);
  EXPECT_NE(style & WS_VSCROLL, 0);
  ScratchDir reference("thp-reference");
  exporter::ExportSettings settings;
  settings.workingDirectory = reference.path();
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  const auto expected = exporter::exportDocument(document_, settings);
  const std::wstring shown = textOf(details);
  EXPECT_EQ(lf(shown), widen(flow::exportReportText(expected.report)));
  screenshot("report-details", screenRect(box));

  // Ctrl+A, Ctrl+C copy the whole report.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  press(box, {'A', 'C'}, {VK_CONTROL});
  std::wstring copied;
  waitUntil(
      [&] {
        if (OpenClipboard(nullptr) == FALSE) return false;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
          copied = static_cast<const wchar_t*>(GlobalLock(data));
          GlobalUnlock(data);
        }
        CloseClipboard();
        return !copied.empty();
      },
      5000);
  EXPECT_EQ(copied, shown);

  acknowledge(box);
  expectTablesOfTheSample();
  EXPECT_TRUE(IsWindow(form)) << "by hand, the dialog stays for the next run";
  click(control(form, "BClose"));
  EXPECT_TRUE(dialog->waitForExit());
}

class Embedded : public Dialog {
 protected:
  void SetUp() override {
    Dialog::SetUp();
    if (IsSkipped()) return;
    host_ = std::make_unique<HostWindow>(700, 330);
    writeFile(program_.parent_path() / flow::kResultFile, horvalenIni("7"));
  }

  std::unique_ptr<Process> startEmbedded(const std::wstring& word,
                                         std::map<std::wstring, std::wstring> environment = {}) {
    return start({word, hexadecimal(host_->handle())}, std::move(environment));
  }

  // Over the caller's client area, at its top-left corner, with no frame, and
  // only the panel asked for: on Windows a child of the caller's window, under
  // Wine a window it owns.
  void expectEmbedded(HWND form, std::string_view shown, std::string_view hidden) {
    if (runningUnderWine()) {
      EXPECT_EQ(GetWindow(form, GW_OWNER), host_->handle()) << "owned by the caller's window";
    } else {
      EXPECT_EQ(GetParent(form), host_->handle()) << "a child of the caller's window";
    }
    EXPECT_EQ(GetWindowLongPtrW(form, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    const int width = MulDiv(layout::kClientWidth, screenDpi(), USER_DEFAULT_SCREEN_DPI);
    const int height = MulDiv(layout::kClientHeight, screenDpi(), USER_DEFAULT_SCREEN_DPI);
    const RECT area = clientOnScreen(host_->handle());
    const RECT expected{area.left, area.top, area.left + width, area.top + height};
    EXPECT_TRUE(sameRect(screenRect(form), expected)) << describe(screenRect(form));
    EXPECT_TRUE(IsWindowVisible(control(form, shown)));
    EXPECT_FALSE(IsWindowVisible(control(form, hidden)));
    const std::string panel = shown == "BExportar" ? "Draw3D2" : "Draw3D3";
    const RECT whole{0, 0, width, height};
    EXPECT_TRUE(sameRect(placeInParent(control(form, panel)), whole)) << "the panel fills it";
    EXPECT_TRUE(waitUntil([&] { return focusOf(form) == control(form, shown); }, 5000));
  }
};

TEST_F(Embedded, ExportsOnceAndLeavesOneInHorvalenIni) {
  auto dialog = startEmbedded(L"exportar");
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  expectEmbedded(form, "BExportar", "BImportar");
  screenshot("embedded-export", screenRect(host_->handle()));
  click(control(form, "BExportar"));
  chooseInFileDialog(*dialog, document_);
  HWND box = waitForBox(*dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messageText(box), L"Proceso finalizado");
  acknowledge(box);
  EXPECT_TRUE(dialog->waitForExit()) << "embedded, the dialog closes after one run";
  EXPECT_EQ(ini(), horvalenIni("1"));
  expectTablesOfTheSample();
}

TEST_F(Embedded, ImportsOnceAndLeavesOneInHorvalenIni) {
  exporter::ExportSettings settings;
  settings.workingDirectory = htemp_;
  settings.decimalSeparator = numbers::localeDecimalSeparator();
  exporter::exportDocument(document_, settings);
  fs::copy_file(fs::path(THP_SAMPLES) / tables::kSolucFile, htemp_ / tables::kSolucFile);

  auto dialog = startEmbedded(L"IMPORTAR");
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  expectEmbedded(form, "BImportar", "BExportar");
  screenshot("embedded-import", screenRect(host_->handle()));
  click(control(form, "BImportar"));
  HWND reminder = waitForBox(*dialog);
  ASSERT_NE(reminder, nullptr);
  EXPECT_EQ(lf(messageText(reminder)), lf(widen(flow::kReminder)));
  acknowledge(reminder);
  chooseInFileDialog(*dialog, document_);
  HWND box = waitForBox(*dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messageText(box), L"Proceso finalizado");
  acknowledge(box);
  EXPECT_TRUE(dialog->waitForExit());
  EXPECT_EQ(ini(), horvalenIni("1"));
  EXPECT_TRUE(fs::exists(dir_.path() / "ResultadoHorvalcentro.xml"));
}

TEST_F(Embedded, AMissingDocumentLeavesMinusOne) {
  auto dialog = startEmbedded(L"exportar");
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  click(control(form, "BExportar"));
  chooseInFileDialog(*dialog, dir_.path() / "no-existe.xml");
  HWND box = waitForBox(*dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messageText(box), widen(flow::kExportInputMissing));
  acknowledge(box);
  EXPECT_TRUE(dialog->waitForExit());
  EXPECT_EQ(ini(), horvalenIni("-1"));
  EXPECT_FALSE(fs::exists(htemp_ / tables::exportedFileNames().front()));
}

TEST_F(Embedded, ClosedWithoutARunLeavesZero) {
  auto dialog = startEmbedded(L"exportar");
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  press(form, {VK_ESCAPE, VK_TAB});  // Escape leaves it open; Tab shows it was answered
  EXPECT_TRUE(waitUntil([&] { return focusOf(form) == control(form, "Button1"); }, 5000));
  press(form, {'S'}, {VK_MENU});
  EXPECT_TRUE(dialog->waitForExit());
  EXPECT_EQ(ini(), horvalenIni("0"));
}

// What Windows does, asked for under Wine: a true child of the caller's
// window (Wine does not paint it, so there is nothing to look at).
TEST_F(Embedded, AsATrueChildOfTheCallersWindow) {
  auto dialog = startEmbedded(L"exportar", {{L"THP_EMBED_AS_CHILD", L"1"}});
  HWND form = waitForWindow([&] { return childForm(); });
  ASSERT_NE(form, nullptr);
  EXPECT_NE(GetWindowLongPtrW(form, GWL_STYLE) & WS_CHILD, 0);
  const RECT expected{0, 0, MulDiv(layout::kClientWidth, screenDpi(), USER_DEFAULT_SCREEN_DPI),
                      MulDiv(layout::kClientHeight, screenDpi(), USER_DEFAULT_SCREEN_DPI)};
  EXPECT_TRUE(sameRect(placeInParent(form), expected)) << describe(placeInParent(form));
  EXPECT_FALSE(IsWindowVisible(control(form, "BImportar")));
  click(control(form, "BClose"));
  EXPECT_TRUE(dialog->waitForExit());
  EXPECT_EQ(ini(), horvalenIni("0"));
}

TEST_F(Embedded, AHorvalenIniThatCannotBeWrittenKeepsTheDialogOpen) {
  fs::remove(program_.parent_path() / flow::kResultFile);
  fs::create_directory(program_.parent_path() / flow::kResultFile);
  auto dialog = startEmbedded(L"exportar");
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  click(control(form, "BClose"));
  HWND box = waitForBox(*dialog);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(messageText(box).find(L"Unable to write to"), std::wstring::npos);
  acknowledge(box);
  EXPECT_FALSE(dialog->waitForExit(1000));
  EXPECT_TRUE(IsWindow(form));
}

// A handle that is no hexadecimal number, or names no window, is reported;
// the dialog then opens by hand and writes no Horvalen.ini.
TEST_F(Embedded, AWrongHandleIsReportedAndTheDialogOpensByHand) {
  HWND gone =
      CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const struct {
    std::wstring handle;
    std::wstring message;
  } cases[] = {
      {L"0x1A2B", L"'$0x1A2B' no es un valor entero válido"},
      {hexadecimal(gone), L"No existe la ventana " + hexadecimal(gone) + L" (hexadecimal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.handle));
    fs::remove(program_.parent_path() / flow::kResultFile);
    auto dialog = start({L"exportar", c.handle});
    HWND box = waitForBox(*dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(messageText(box).find(c.message), std::wstring::npos) << narrow(messageText(box));
    acknowledge(box);
    HWND form = waitForForm(*dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(GetWindowLongPtrW(form, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_TRUE(IsWindowVisible(control(form, "BExportar")));
    EXPECT_TRUE(IsWindowVisible(control(form, "BImportar")));
    click(control(form, "BClose"));
    EXPECT_TRUE(dialog->waitForExit());
    EXPECT_FALSE(fs::exists(program_.parent_path() / flow::kResultFile));
  }
}

// F1 opens the help file's topic for the dialog and "F1 Ayuda" its contents,
// both in Windows' HTML Help viewer, on the help file of the build. (Which
// page the viewer shows is not visible under Wine, which has no HTML engine
// for its page pane: the help's own tests read the file's context table.)
TEST_F(Dialog, F1AndTheHelpButtonOpenHtmlHelp) {
  fs::copy_file(THP_HELP_FILE, program_.parent_path() / flow::kHelpFile);
  auto dialog = start();
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "F1 Ayuda" : "F1");
    if (byButton)
      click(control(form, "Button1"));
    else
      press(form, {VK_F1});
    HWND viewer = waitForWindow([&] { return topLevel(dialog->id(), L"HH Parent"); });
    ASSERT_NE(viewer, nullptr) << "no HTML Help viewer";
    EXPECT_EQ(textOf(viewer), L"Ayuda de TransHorvalPladuna") << "the title of the real help";
    if (!byButton) screenshot("help", screenRect(viewer));
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return IsWindow(viewer) == FALSE; }));
  }
  click(control(form, "BClose"));
  EXPECT_TRUE(dialog->waitForExit());
}

// Without HTML Help: the dialog's hhctrl.ocx disabled as Wine's settings for
// one program do it (a child process takes Wine's loader settings from the
// registry, not from the environment it is given).
TEST_F(Dialog, HelpWithoutItsFileOrWithoutHtmlHelpIsReported) {
  const struct {
    bool htmlHelp;
    std::wstring message;
  } cases[] = {
      {true, L"No se encuentra el archivo de ayuda"},
      {false, L"falta en este equipo la Ayuda HTML de Windows (hhctrl.ocx)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.message));
    std::optional<RegistrySetting> disabled;
    if (!c.htmlHelp && !runningUnderWine()) continue;  // Windows always has HTML Help
    if (!c.htmlHelp) {
      writeFile(program_.parent_path() / flow::kHelpFile, "ITSF");
      disabled.emplace(L"Software\\Wine\\AppDefaults\\TransHorvalPladuna.exe\\DllOverrides",
                       L"hhctrl.ocx", REG_SZ, L"", static_cast<DWORD>(sizeof(wchar_t)));
    }
    auto dialog = start();
    HWND form = waitForForm(*dialog);
    ASSERT_NE(form, nullptr);
    press(form, {VK_F1});
    HWND box = waitForBox(*dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(messageText(box).find(c.message), std::wstring::npos) << narrow(messageText(box));
    acknowledge(box);
    click(control(form, "BClose"));
    EXPECT_TRUE(dialog->waitForExit());
  }
}

// High contrast, as the view reads it under Wine (THP_HIGH_CONTRAST, since
// Wine has no such setting), with a high-contrast scheme of system colours:
// the panels are the system's button face, no gradient, and the version
// label is not red. Wine reads the colours when the program starts.
TEST_F(Dialog, InHighContrastThePanelsTakeTheSystemsColours) {
  if (!runningUnderWine())
    GTEST_SKIP() << "On Windows, switch high contrast on by hand (Alt+left Shift+Print Screen)";
  const wchar_t* colours = L"Control Panel\\Colors";
  const wchar_t black[] = L"0 0 0", white[] = L"255 255 255", yellow[] = L"255 255 0";
  RegistrySetting face(colours, L"ButtonFace", REG_SZ, black, sizeof black);
  RegistrySetting text(colours, L"ButtonText", REG_SZ, white, sizeof white);
  RegistrySetting window(colours, L"Window", REG_SZ, black, sizeof black);
  RegistrySetting windowText(colours, L"WindowText", REG_SZ, yellow, sizeof yellow);
  auto dialog = start({}, {{L"THP_HIGH_CONTRAST", L"1"}});
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  const RECT area = screenRect(form);
  screenshot("high-contrast", area);
  // Inside the export panel, clear of its title and button: the button face.
  const RECT panel = screenRect(control(form, "Draw3D2"));
  HDC screen = GetDC(nullptr);
  const COLORREF inside = GetPixel(screen, panel.left + 10, panel.top + 100);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(inside, RGB(0, 0, 0)) << "the system's button face, not the gradient";
  click(control(form, "BClose"));
  EXPECT_TRUE(dialog->waitForExit());
}

// On a screen of 144 DPI every length of the layout is half as long again:
// sharp, not stretched.
TEST_F(Dialog, At144DpiEveryLengthScales) {
  if (!runningUnderWine())
    GTEST_SKIP() << "Windows takes a new DPI only at the next sign-in: run it on a 144 DPI screen";
  const DWORD dpi = 144;
  RegistrySetting screen(L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  auto dialog = start();
  HWND form = waitForForm(*dialog);
  ASSERT_NE(form, nullptr);
  expectLayoutAt(form, 144);
  screenshot("interactive-144dpi", screenRect(form));
  click(control(form, "BClose"));
  EXPECT_TRUE(dialog->waitForExit());
}

}  // namespace
}  // namespace thp::win32::testing
