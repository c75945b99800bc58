/*
 * Gives a window a screen-reader name and description of the program's choosing. setAccessibleText
 * keeps the words in a window property and subclasses the window; on WM_GETOBJECT for the client
 * object the subclass procedure creates the system's standard accessible object and wraps it in
 * NamedAccessible, which answers the name and description from the words and passes every other
 * call to the standard object. The words live until WM_NCDESTROY, when the subclass procedure
 * removes itself and the property and deletes them. A second call for the same window only
 * replaces the words.
 */
#include "app/win32/accessibility.hpp"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <utility>

// The interfaces' ids through __uuidof: the IID_ constants, linked from an
// import library before the static libuuid, could resolve to an import thunk.
namespace thp::win32 {
namespace {

// RemoveWindowSubclass must pass the same id that SetWindowSubclass used; the property name is
// where each window's Words pointer is kept.
constexpr UINT_PTR kSubclassId = 0x7468;  // "th"
constexpr const wchar_t* kWordsProperty = L"THPAccessibleText";

// Heap-owned through the window's property from setAccessibleText until WM_NCDESTROY; an empty
// description means the standard object's own one is given.
struct Words {
  std::wstring name, description;
};

// The standard object of a window, its name and description replaced; every
// other question goes to the standard object. Like any COM object it is
// deleted only by its own Release, so IAccessible's lack of a virtual
// destructor does no harm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class NamedAccessible final : public IAccessible {
 public:
  // Takes over the one reference the caller holds on the standard object; the private destructor
  // releases it.
  NamedAccessible(IAccessible* standard, const Words& words) : standard_(standard), words_(words) {}
  NamedAccessible(const NamedAccessible&) = delete;
  NamedAccessible& operator=(const NamedAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // Only these three interfaces reach the wrapper; a request for any other goes to the standard
    // object and returns it unwrapped, so the replaced words are answered only through
    // IAccessible.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return standard_->QueryInterface(iid, object);  // IEnumVARIANT, IOleWindow, …
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  // Interlocked, so calls from different threads cannot lose a count; the object deletes itself
  // when the count reaches zero.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
  }

  // IAccessible: the two words of our own.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // Only the window itself, CHILDID_SELF, gets the replaced name, even an empty one; questions
    // about child elements go to the standard object.
    if (!isSelf(child)) return standard_->get_accName(child, name);
    return text(words_.name, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    // An empty description falls back to the standard object's answer, unlike an empty name.
    if (!isSelf(child) || words_.description.empty())
      return standard_->get_accDescription(child, description);
    return text(words_.description, description);
  }

  // IAccessible: the rest as the standard object answers it.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
    return standard_->get_accChild(child, dispatch);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // Private, so only Release can delete the object; it gives back the reference taken over in the
  // constructor.
  ~NamedAccessible() { standard_->Release(); }

  static bool isSelf(const VARIANT& child) {
    // A child VARIANT of another type or with another id names a child element, not the window.
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }
  static HRESULT text(const std::wstring& value, BSTR* out) {
    // The value's length is passed, so exactly its characters are copied; an empty value gives an
    // empty BSTR, and a null result means allocation failed.
    if (out == nullptr) return E_POINTER;
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  IAccessible* standard_;  // owned: one reference
  Words words_;
  // Starts at 1: the reference of whoever made the object with new.
  LONG references_ = 1;
};
#pragma GCC diagnostic pop

LRESULT CALLBACK answerScreenReaders(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) {
  // Null once the property is gone or if it was never set; then WM_GETOBJECT gets default
  // handling.
  auto* words = static_cast<Words*>(GetPropW(window, kWordsProperty));
  switch (message) {
    case WM_GETOBJECT:
      // The object id travels in the low 32 bits, whatever the width of lParam.
      if (words != nullptr && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&standard)))) {
          // The wrapper takes over the standard object's reference; LresultFromObject adds its own
          // reference for the client, so releasing the creator's reference leaves the client's as
          // the only one. Should LresultFromObject fail, that Release deletes the wrapper and with
          // it the standard object.
          auto* named = new NamedAccessible(standard, *words);
          const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, named);
          named->Release();
          return result;
        }
      }
      break;
    case WM_NCDESTROY:
      // The last message the window gets: the subclass and the property are removed and the words
      // deleted before the message goes on down the chain.
      RemoveWindowSubclass(window, answerScreenReaders, kSubclassId);
      RemovePropW(window, kWordsProperty);
      delete words;
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void setAccessibleText(HWND window, std::wstring name, std::wstring description) {
  // A window already carrying words keeps its subclass; only the words change.
  if (auto* words = static_cast<Words*>(GetPropW(window, kWordsProperty))) {
    *words = Words{std::move(name), std::move(description)};
    return;
  }
  auto words = std::make_unique<Words>(Words{std::move(name), std::move(description)});
  // If either step fails the unique_ptr frees the words and the window keeps its standard name;
  // the property is removed first so it never points at freed words.
  if (SetPropW(window, kWordsProperty, words.get()) == FALSE) return;
  if (SetWindowSubclass(window, answerScreenReaders, kSubclassId, 0) == FALSE) {
    RemovePropW(window, kWordsProperty);
    return;
  }
  // From here the WM_NCDESTROY branch of answerScreenReaders owns the words.
  words.release();  // deleted with the window
}

}  // namespace thp::win32
