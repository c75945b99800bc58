// TransHorvalPladuna: the dialog a school's office opens to move data between
// PLADUNA and Horvalen, and that Horvalen starts embedded in its own window.
#include <windows.h>
// windows.h first: the others rely on its types.
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "app/win32/MainForm.hpp"
#include "app/win32/text.hpp"
#include "storage/platform.hpp"

namespace {

// COM for the thread's life: screen readers get the controls' accessible
// objects marshalled through it.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ComApartment com;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(thp::win32::narrow(words[i]));
    LocalFree(words);
  }
  std::wstring executable(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
    if (length < executable.size()) {
      executable.resize(length);
      break;
    }
    executable.resize(executable.size() * 2);
  }

  try {
    // Horvalen.ini lies beside the executable, whose path may come as \\?\….
    const auto folder = thp::platform::usablePath(std::filesystem::path(executable)).parent_path();
    thp::win32::TMForm MForm(instance, arguments, folder);
    return MForm.run();
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, thp::win32::widen(error.what()).c_str(), L"TransHorvalPladuna",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
