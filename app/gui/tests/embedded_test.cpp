// The dialog as Horvalen starts it: a real X server (Xvfb, started by the
// test on a display it picks itself), a real native window standing for
// Horvalen's, and the real program started with a direction word and that
// window's id. The test sees what a person would: the windows on the screen
// and their pixels, and it clicks and types through the X test extension.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace thp::gui {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr int kPatienceMs = 60000;  // a sanitizer build starts slowly

// Owns an XCB reply and frees it with std::free when it goes out of scope. A failed request leaves
// it null, so every caller tests it before reading fields.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Wraps the raw reply pointer. A null pointer gives an empty Reply that tests false.
template <class T>
Reply<T> reply(T* raw) {
  return Reply<T>(raw, &std::free);
}

// Polls until ready() holds or patience runs out.
bool waitFor(const std::function<bool()>& ready) {
  // Calls ready() every 20 ms until it holds. Returns true at once, without sleeping, when ready()
  // already holds on the first call, and false once kPatienceMs has passed.
  const QDeadlineTimer deadline(kPatienceMs);
  while (!ready()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

// Pixels. x and y are relative to the parent when filled by geometry() and relative to the root
// when filled by onScreen().
struct Geometry {
  int x, y, width, height;
};

// A client of the X server: the test's eyes and hands.
class XClient {
 public:
  // root_ is read only when the connection has no error. Otherwise it stays 0, connected() reports
  // false, and SetUp stops the test there.
  explicit XClient(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) == 0)
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XClient() { xcb_disconnect(connection_); }
  // A copy would share connection_ and disconnect it a second time.
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool connected() const { return xcb_connection_has_error(connection_) == 0; }
  xcb_window_t root() const { return root_; }

  // A plain top-level window, as the calling program's.
  xcb_window_t createWindow(Geometry g) {
    // The 0x808080 background is the grey that embeddedDialog compares against, as 0xff808080, to
    // tell that the dialog has painted over the caller. Mapping and flushing make the window exist
    // on the server before the program is given its id.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t background = 0x808080;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_,
                      static_cast<std::int16_t>(g.x), static_cast<std::int16_t>(g.y),
                      static_cast<std::uint16_t>(g.width), static_cast<std::uint16_t>(g.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      &background);
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
  }

  // An id no window has.
  xcb_window_t unusedId() { return xcb_generate_id(connection_); }

  // Returns an empty vector when the query fails, for example because the window is gone. X
  // returns children in stacking order, bottom first.
  std::vector<xcb_window_t> children(xcb_window_t window) {
    auto tree =
        reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) return {};
    const xcb_window_t* begin = xcb_query_tree_children(tree.get());
    return {begin, begin + xcb_query_tree_children_length(tree.get())};
  }

  // A window is viewable only when it and all its ancestors are mapped. The result is also false
  // when the window no longer exists, which is what the unwritable-file test waits on for the
  // closed message box.
  bool viewable(xcb_window_t window) {
    auto attributes = reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // A window a window manager would frame: not a popup (override-redirect)
  // and not a toolkit's helper window, which carries no WM_CLASS.
  bool managed(xcb_window_t window) {
    // A failed attribute query, or a window with no WM_CLASS string, counts as unmanaged.
    auto attributes = reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->override_redirect == 0 &&
           !property(window, "WM_CLASS", "STRING").empty();
  }

  // Takes the first viewable child in stacking order. The tests use it to find the dialog that the
  // program placed inside the caller's window.
  std::optional<xcb_window_t> viewableChild(xcb_window_t window) {
    for (const xcb_window_t child : children(window))
      if (viewable(child)) return child;
    return std::nullopt;
  }

  // Relative to the window's parent.
  Geometry geometry(xcb_window_t window) {
    // On failure it returns -1, -1, 0, 0, so the tests' position and size checks fail instead of
    // reading garbage.
    auto g =
        reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    return g ? Geometry{g->x, g->y, g->width, g->height} : Geometry{-1, -1, 0, 0};
  }

  // Keeps the size from geometry() and replaces x and y with the window origin translated to root
  // coordinates. If the translation fails, x and y stay relative to the parent.
  Geometry onScreen(xcb_window_t window) {
    Geometry g = geometry(window);
    auto translated = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (translated) g.x = translated->dst_x, g.y = translated->dst_y;
    return g;
  }

  // Asks for at most 1024 32-bit units of the named property, interning both atoms on every call.
  // The result is the raw bytes, and it is empty when there is no reply, no such property, or the
  // property has another type.
  std::string property(xcb_window_t window, const char* name, const char* type) {
    auto value = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), atom(type), 0, 1024),
        nullptr));
    if (!value) return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(value.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(value.get())));
  }

  // Empty when the window has no UTF-8 _NET_WM_NAME, which makes waitForTopLevel skip it.
  std::string title(xcb_window_t window) { return property(window, "_NET_WM_NAME", "UTF8_STRING"); }

  // The property holds one 32-bit window id, so any other length means no owner. memcpy avoids
  // reading the bytes through a misaligned pointer.
  std::optional<xcb_window_t> transientFor(xcb_window_t window) {
    const std::string value = property(window, "WM_TRANSIENT_FOR", "WINDOW");
    if (value.size() != sizeof(xcb_window_t)) return std::nullopt;
    xcb_window_t owner = 0;
    std::memcpy(&owner, value.data(), sizeof owner);
    return owner;
  }

  // The viewable top-level window with this title (or with a title that ends
  // so), once it shows.
  std::optional<xcb_window_t> waitForTopLevel(const std::string& title, bool ending = false) {
    // Rescans the root's children on each poll and keeps the last match, which is the topmost in
    // stacking order. It returns nullopt only after kPatienceMs has passed with no match.
    std::optional<xcb_window_t> found;
    waitFor([&] {
      for (const xcb_window_t window : children(root_)) {
        if (!viewable(window) || !managed(window)) continue;
        const std::string shown = this->title(window);
        if (ending ? shown.ends_with(title) : shown == title) found = window;
      }
      return found.has_value();
    });
    return found;
  }

  // Grabs the whole window with every plane. Only depth-24 images are accepted, and they are read
  // as 32 bits per pixel. copy() is needed because the QImage is built over the reply's buffer,
  // which is freed when picture goes out of scope. Any failure gives a null QImage.
  QImage image(xcb_window_t window) {
    const Geometry g = geometry(window);
    auto picture =
        reply(xcb_get_image_reply(connection_,
                                  xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                0, static_cast<std::uint16_t>(g.width),
                                                static_cast<std::uint16_t>(g.height), ~0u),
                                  nullptr));
    if (!picture || picture->depth != 24) return {};
    return QImage(xcb_get_image_data(picture.get()), g.width, g.height, QImage::Format_RGB32)
        .copy();
  }

  // x and y are root coordinates. Button 1 is pressed and released at the spot the pointer has
  // been moved to.
  void click(int x, int y) {
    moveTo(x, y);
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    xcb_flush(connection_);
  }

  // Points at a window, so it has the keyboard, and types: plain characters
  // and the X key symbols given as numbers in keys.
  void type(xcb_window_t window, const std::string& text, std::vector<std::uint32_t> keys = {}) {
    // The pointer goes to the window's centre on screen. Each character is sent as its byte value,
    // which equals the keysym for printable ASCII, and then each number in keys follows.
    const Geometry g = onScreen(window);
    moveTo(g.x + g.width / 2, g.y + g.height / 2);
    for (const char c : text) key(static_cast<unsigned char>(c));
    for (const std::uint32_t symbol : keys) key(symbol);
    xcb_flush(connection_);
  }

  // Asks a top-level window to close, as a window manager's close button does.
  void requestClose(xcb_window_t window) {
    // A 32-bit WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. An empty event mask delivers
    // it to the client that created the window, so the program handles it as a close request.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

 private:
  // only_if_exists is 0, so the atom is created if it is new. A failed request yields
  // XCB_ATOM_NONE.
  xcb_atom_t atom(const char* name) {
    auto interned = reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return interned ? interned->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // Detail 0 makes the motion absolute, relative to root_.
  void moveTo(int x, int y) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
  }

  // detail is the button number for button events and the keycode for key events.
  void fake(std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  // Fetches the whole keyboard map for every key it sends. shift is the last keycode whose first
  // symbol is 0xffe1. Only the first two symbols of each keycode are searched. A symbol found only
  // in the second one is sent with shift held around the press and release, and ASSERT_TRUE ends
  // the call when no shift keycode exists. The 10 ms pause lets the program take each key before
  // the next one. A symbol on no keycode fails the test.
  void key(std::uint32_t symbol) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t first = setup->min_keycode;
    // X keycodes lie between 8 and 255, so the count fits in 8 bits.
    const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    auto mapping = reply(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
    ASSERT_TRUE(mapping);
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    std::optional<std::uint8_t> shift;
    for (int code = 0; code < count; ++code)
      if (symbols[code * perCode] == 0xffe1) shift = static_cast<std::uint8_t>(first + code);
    for (int code = 0; code < count; ++code) {
      for (int level = 0; level < std::min(perCode, 2); ++level) {
        if (symbols[code * perCode + level] != symbol) continue;
        const auto keycode = static_cast<std::uint8_t>(first + code);
        if (level == 1) {
          ASSERT_TRUE(shift);
          fake(XCB_KEY_PRESS, *shift);
        }
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
        if (level == 1) fake(XCB_KEY_RELEASE, *shift);
        xcb_flush(connection_);
        QThread::msleep(10);
        return;
      }
    }
    FAIL() << "no key for symbol " << symbol;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

constexpr std::uint32_t kF1 = 0xFFBE;  // XK_F1
// kReturn and kEscape are keysyms that the tests pass in type()'s keys to accept or dismiss a
// dialog.
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kEscape = 0xff1b;

// A virtual X server on a display number it picks itself, so tests that run
// side by side do not meet.
class XServer {
 public:
  // -displayfd 1 makes Xvfb pick a free display and write its number on standard output. If the
  // start or the read fails, display_ stays empty and SetUp fails the test. Depth 24 matches the
  // only depth image() accepts.
  XServer() {
    process_.setProgram(QStringLiteral("Xvfb"));
    process_.setArguments({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(kPatienceMs)) return;
    // Waits until a whole line has arrived, or until a wait runs out with nothing new.
    while (!process_.canReadLine() && process_.waitForReadyRead(kPatienceMs)) {
    }
    const QByteArray number = process_.readLine().trimmed();
    if (!number.isEmpty()) display_ = ":" + number.toStdString();
  }
  ~XServer() {
    // Asks Xvfb to stop, and kills it if it has not ended within 10 s.
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(10000);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  QProcess process_;
  std::string display_;
};

// Near the top of a panel its gradient is still close to its warm start
// colour; the strip is blue all the way down.
bool isWarm(QRgb c) { return qRed(c) >= 240 && qBlue(c) <= 180; }
// isWarm needs red of at least 240 and isStrip red of at most 215, so no pixel passes both.
bool isStrip(QRgb c) { return qBlue(c) >= 225 && qRed(c) <= 215; }

// Label4 starts at 8, Label3 at 24: text in between tells the panels apart.
bool textNearLeftEdge(const QImage& picture) {
  // Any pixel darker than grey 100 in rows 24 to 47 and columns 8 to 19 counts as text.
  for (int y = 24; y < 48; ++y)
    for (int x = 8; x < 20; ++x)
      if (qGray(picture.pixel(x, y)) < 100) return true;
  return false;
}

// Horvalen.ini as the calling program keeps it: its own settings, Windows-1252, CRLF.
constexpr const char* kOtherSettings =
    "; Horval: ajustes del centro\r\n[General]\r\nCentro=IES R\xEDo Lozoya\r\n\r\n"
    "[Transformadores]\r\nTransformado=9\r\nVersion=7\r\n";

// Each test gets its own Xvfb, its own client, a caller window at kCaller, and a scratch directory
// holding a private copy of the program and the exchange document.
class EmbeddedTest : public ::testing::Test {
 protected:
  // Order matters: the client needs the server's display, and the caller window needs the client.
  // The document is copied into dir_, which start() makes the program's working directory.
  void SetUp() override {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<XServer>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    x_ = std::make_unique<XClient>(server_->display());
    ASSERT_TRUE(x_->connected());
    caller_ = x_->createWindow(kCaller);

    fs::create_directories(htemp_);
    fs::create_directories(programDir_);
    // The program writes Horvalen.ini beside itself: a copy of its own per test.
    fs::copy_file(THP_DIALOG, program_);
    copyExchangeDocument(dir_ / "instituto.xml");
  }

  void TearDown() override {
    // Kills a program that is still running so that dialog_, destroyed before x_ and server_, does
    // not outlive the display it uses.
    if (dialog_.state() != QProcess::NotRunning) {
      dialog_.kill();
      dialog_.waitForFinished(10000);
    }
  }

  void start(const QStringList& arguments) {
    // DISPLAY and the xcb platform send the program to this test's server. TRANSHORVAL_HTEMP
    // points at htemp_, whose entries the export test counts. The runtime directory is given
    // owner-only permissions because Qt warns about any other permissions on XDG_RUNTIME_DIR.
    // Forwarded channels put the program's output in the test log.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(server_->display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TRANSHORVAL_HTEMP", QString::fromStdString(htemp_.string()));
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir_ / "runtime").string()));
    dialog_.setProcessEnvironment(env);
    dialog_.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
    dialog_.setProgram(QString::fromStdString(program_.string()));
    dialog_.setArguments(arguments);
    dialog_.setProcessChannelMode(QProcess::ForwardedChannels);
    dialog_.start();
    ASSERT_TRUE(dialog_.waitForStarted(kPatienceMs));
  }

  QStringList embeddedIn(const char* word) {
    // The direction word comes first, then the caller's id in uppercase hex without a prefix; an
    // id of 0x2a00001 becomes "2A00001".
    return {word, QString::number(caller_, 16).toUpper()};
  }

  // The dialog's window inside the caller's, once it shows and has painted.
  xcb_window_t embeddedDialog() {
    // Waits first for a viewable child in the caller, then for paint: pixel (5, 2) must be warm
    // and pixel (630, 260), inside the 632 by 266 dialog at the caller's origin, must no longer be
    // the grey background. Returns 0 after a failed expectation, so callers assert on it.
    std::optional<xcb_window_t> dialog;
    EXPECT_TRUE(waitFor([&] { return (dialog = x_->viewableChild(caller_)).has_value(); }))
        << "no window appeared inside the caller's";
    if (!dialog) return 0;
    EXPECT_TRUE(waitFor([&] {
      const QImage picture = x_->image(caller_);
      const QRgb background = 0xff808080;
      return !picture.isNull() && isWarm(picture.pixel(5, 2)) &&
             picture.pixel(630, 260) != background;
    })) << "the dialog did not paint";
    return *dialog;
  }

  // The PNG format follows from the name's extension. Saving fails, and so does the expectation,
  // when image() returned a null picture.
  void screenshot(xcb_window_t window, const char* name) {
    fs::create_directories(THP_SCREENSHOT_DIR);
    EXPECT_TRUE(x_->image(window).save(QStringLiteral(THP_SCREENSHOT_DIR "/") + name)) << name;
  }

  void screenshotOfScreen(const char* name) { screenshot(x_->root(), name); }

  void clickInDialog(xcb_window_t dialog, int x, int y) {
    // x and y are relative to the dialog, and are turned into root coordinates for the click.
    const Geometry g = x_->onScreen(dialog);
    x_->click(g.x + x, g.y + y);
  }

  // A message box of the program, once it shows; it belongs to the caller's window.
  xcb_window_t messageBox() {
    // Found by its exact title. Returns 0 after a failed expectation when no box appears within
    // kPatienceMs.
    const auto box = x_->waitForTopLevel("TransHorvalPladuna");
    EXPECT_TRUE(box) << "no message box";
    return box.value_or(0);
  }

  int exitCode() {
    // A crash ends with CrashExit, and so fails here even if its exit code is 0.
    EXPECT_TRUE(dialog_.waitForFinished(kPatienceMs)) << "the program did not end";
    EXPECT_EQ(dialog_.exitStatus(), QProcess::NormalExit);
    return dialog_.exitCode();
  }

  // The settings file the program writes beside its own copy.
  std::string ini() { return readFile(programDir_ / "Horvalen.ini"); }

  // Larger than the 632 by 266 dialog the tests expect, so the dialog fits inside the caller.
  static constexpr Geometry kCaller{40, 30, 760, 420};
  ScratchDir dir_;
  fs::path htemp_ = dir_ / "HTEMP";
  fs::path programDir_ = dir_ / "programa";
  fs::path program_ = programDir_ / "TransHorvalPladuna";
  std::unique_ptr<XServer> server_;
  std::unique_ptr<XClient> x_;
  xcb_window_t caller_ = 0;
  QProcess dialog_;
};

std::string settingsWith(std::string_view value) {
  // Replaces the 14 characters of "Transformado=9" and leaves every other byte, encoding and CRLF
  // as they were; value "-1" gives "Transformado=-1".
  std::string expected = kOtherSettings;
  expected.replace(expected.find("Transformado=9"), 14, "Transformado=" + std::string(value));
  return expected;
}

TEST_F(EmbeddedTest, ExportPanelAloneRunsOnceAndLeavesOne) {
  // The other settings are written first so that the final comparison shows the program kept them.
  writeFile(programDir_ / "Horvalen.ini", kOtherSettings);
  start(embeddedIn("EXPORTAR"));
  const xcb_window_t dialog = embeddedDialog();
  ASSERT_NE(dialog, 0u);
  const Geometry g = x_->geometry(dialog);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, 632);
  EXPECT_EQ(g.height, 266);

  screenshot(caller_, "embedded-export.png");
  const QImage picture = x_->image(dialog);
  // The export panel fills the dialog: no import panel beside it and no gap
  // between them, no strip below.
  EXPECT_TRUE(isWarm(picture.pixel(315, 10))) << std::hex << picture.pixel(315, 10);
  EXPECT_TRUE(isWarm(picture.pixel(600, 10))) << std::hex << picture.pixel(600, 10);
  EXPECT_FALSE(isStrip(picture.pixel(150, 180))) << std::hex << picture.pixel(150, 180);
  EXPECT_FALSE(isStrip(picture.pixel(600, 250))) << std::hex << picture.pixel(600, 250);
  EXPECT_FALSE(textNearLeftEdge(picture)) << "the import panel's label";

  // A point in dialog coordinates. The export first asks for the exchange document through a file
  // dialog that belongs to the caller's window.
  clickInDialog(dialog, 96 + 44, 120 + 12);
  const auto files = x_->waitForTopLevel("Archivo XML");
  ASSERT_TRUE(files) << "the export asks for the document first";
  EXPECT_EQ(x_->transientFor(*files), caller_);
  x_->type(*files, "instituto.xml", {kReturn});

  const xcb_window_t done = messageBox();
  EXPECT_EQ(x_->transientFor(done), caller_);
  screenshotOfScreen("embedded-export-finished.png");
  x_->type(done, "", {kReturn});

  EXPECT_EQ(exitCode(), 0);
  // Afterwards Transformado reads 1, and HTEMP holds six entries.
  EXPECT_EQ(ini(), settingsWith("1"));
  EXPECT_EQ(entriesOf(htemp_).size(), 6u);
}

TEST_F(EmbeddedTest, ImportPanelAloneReportsAMissingSolutionWithMinusOne) {
  writeFile(programDir_ / "Horvalen.ini", kOtherSettings);
  // The lowercase word also chooses a single panel; textNearLeftEdge tells which panel it is.
  start(embeddedIn("importar"));
  const xcb_window_t dialog = embeddedDialog();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(x_->geometry(dialog).x, 0);
  EXPECT_EQ(x_->geometry(dialog).y, 0);
  screenshot(caller_, "embedded-import.png");
  const QImage picture = x_->image(dialog);
  EXPECT_TRUE(isWarm(picture.pixel(315, 10))) << std::hex << picture.pixel(315, 10);
  EXPECT_FALSE(isStrip(picture.pixel(150, 180))) << std::hex << picture.pixel(150, 180);
  EXPECT_TRUE(textNearLeftEdge(picture)) << "the import panel's label";

  clickInDialog(dialog, 96 + 44, 120 + 12);
  const xcb_window_t reminder = messageBox();
  EXPECT_EQ(x_->transientFor(reminder), caller_);
  screenshotOfScreen("embedded-import-reminder.png");
  x_->type(reminder, "", {kReturn});

  // After the reminder, a file dialog shows. Escaping it leads to the message about the missing
  // solution, and the settings then record -1.
  const auto files = x_->waitForTopLevel("Archivo XML");
  ASSERT_TRUE(files);
  x_->type(*files, "", {kEscape});
  const xcb_window_t missing = messageBox();
  x_->type(missing, "", {kReturn});

  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(ini(), settingsWith("-1"));
}

TEST_F(EmbeddedTest, OtherWordKeepsBothPanelsAndSalirLeavesZero) {
  // No settings file exists beforehand, so the file the program writes holds only its own section.
  start(embeddedIn("otra"));
  const xcb_window_t dialog = embeddedDialog();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(x_->geometry(dialog).x, 0);
  EXPECT_EQ(x_->geometry(dialog).y, 0);
  screenshot(caller_, "embedded-both.png");
  const QImage picture = x_->image(dialog);
  EXPECT_TRUE(isStrip(picture.pixel(150, 180))) << std::hex << picture.pixel(150, 180);
  EXPECT_FALSE(isWarm(picture.pixel(315, 10))) << "the gap between the panels";
  EXPECT_TRUE(isWarm(picture.pixel(600, 10))) << std::hex << picture.pixel(600, 10);

  clickInDialog(dialog, 256 + 44, 168 + 32 + 12);  // "&Salir"
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(ini(), "[Transformadores]\r\nTransformado=0\r\n") << "created when absent";
}

TEST_F(EmbeddedTest, UnwritableResultFileKeepsTheDialogOpen) {
  // A directory in place of the settings file makes writing it fail.
  fs::create_directory(programDir_ / "Horvalen.ini");
  start(embeddedIn("otra"));
  const xcb_window_t dialog = embeddedDialog();
  ASSERT_NE(dialog, 0u);

  clickInDialog(dialog, 256 + 44, 168 + 32 + 12);
  const xcb_window_t error = messageBox();
  screenshotOfScreen("embedded-unable-to-write.png");
  x_->type(error, "", {kReturn});
  ASSERT_TRUE(waitFor([&] { return !x_->viewable(error); }));
  EXPECT_TRUE(x_->viewable(dialog)) << "the close is abandoned";
  EXPECT_EQ(dialog_.state(), QProcess::Running);

  // Once the obstacle is gone, the same click closes the dialog and writes the file.
  fs::remove(programDir_ / "Horvalen.ini");
  clickInDialog(dialog, 256 + 44, 168 + 32 + 12);
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(ini(), "[Transformadores]\r\nTransformado=0\r\n");
}

TEST_F(EmbeddedTest, HandleOfNoWindowIsReportedAndTheDialogOpensOnItsOwn) {
  // An id that names no window. The word comes in lowercase and the id in lowercase hex.
  start({"exportar", QString::number(x_->unusedId(), 16)});
  const xcb_window_t error = messageBox();
  EXPECT_NE(x_->transientFor(error), caller_) << "it belongs to no caller";
  x_->type(error, "", {kReturn});

  const auto dialog = x_->waitForTopLevel("Exportar e importar datos entre Horvalen y PLADUNA");
  ASSERT_TRUE(dialog) << "the interactive dialog did not open";
  EXPECT_EQ(x_->geometry(*dialog).width, 632);
  EXPECT_EQ(x_->geometry(*dialog).height, 266);
  EXPECT_FALSE(x_->viewableChild(caller_)) << "nothing went into the caller's window";
  screenshotOfScreen("dialog-on-its-own.png");

  // Closing the dialog on its own leaves no settings file behind.
  x_->requestClose(*dialog);
  EXPECT_EQ(exitCode(), 0);
  EXPECT_FALSE(fs::exists(programDir_ / "Horvalen.ini"));
}

// F1 in the dialog started by hand opens the help beside it, the build's own
// PLADUNA.chm, in xchm at the dialog's topic (context 3). The picture of the
// screen is for a person to look at: it shows the page "El diálogo".
TEST_F(EmbeddedTest, F1ShowsTheDialogsTopicInXchm) {
  // The help file is copied beside the program copy, and start() gets no arguments, so the dialog
  // opens on its own.
  if (QStandardPaths::findExecutable("xchm").isEmpty()) GTEST_SKIP() << "xchm is not installed";
  fs::copy_file(THP_HELP_FILE, programDir_ / "PLADUNA.chm");
  start({});
  const auto dialog = x_->waitForTopLevel("Exportar e importar datos entre Horvalen y PLADUNA");
  ASSERT_TRUE(dialog) << "the dialog did not open";
  x_->type(*dialog, "", {kF1});
  // The viewer's title only ends with this text, hence ending = true.
  const auto viewer = x_->waitForTopLevel(": Ayuda de TransHorvalPladuna", true);
  ASSERT_TRUE(viewer) << "xchm did not show the help";
  QThread::msleep(1500);  // its page is laid out after the window shows
  screenshotOfScreen("xchm-dialog-topic.png");
  // The viewer is closed too, so that it does not outlive the test's server.
  x_->requestClose(*viewer);
  x_->requestClose(*dialog);
  EXPECT_EQ(exitCode(), 0);
}

}  // namespace
}  // namespace thp::gui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests runs no test, so it needs no QCoreApplication.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // QProcess in the fixture needs a QCoreApplication to exist.
  QCoreApplication app(argc, argv);  // for QProcess
  return RUN_ALL_TESTS();
}
