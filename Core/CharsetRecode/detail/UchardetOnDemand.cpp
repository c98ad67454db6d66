// uchardet's functions for a program that holds the library itself, linked
// statically: uchardet, and the C++ runtime it brings, are loaded the first
// time content detection asks for a detector, not when the program starts,
// so that a conversion from a named charset, or --version, never pays for
// them. The shared library links uchardet as usual and never holds these.

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <uchardet.h>

namespace {

const char kUchardet[] = CHARSETRECODE_UCHARDET_SONAME;

struct LibraryClose {
  void operator()(void* library) const noexcept { ::dlclose(library); }
};
using LoadedLibrary = std::unique_ptr<void, LibraryClose>;

struct Uchardet {
  LoadedLibrary library;
  decltype(&uchardet_new) create = nullptr;
  decltype(&uchardet_delete) destroy = nullptr;
  decltype(&uchardet_handle_data) handleData = nullptr;
  decltype(&uchardet_data_end) dataEnd = nullptr;
  decltype(&uchardet_reset) reset = nullptr;
  decltype(&uchardet_get_charset) charset = nullptr;
};

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
  void* const address = ::dlsym(library, name);
  if (address == nullptr)
    throw std::runtime_error(std::string("content detection needs ") + kUchardet + ", which has no " + name);
  function = reinterpret_cast<Function>(address);
}

Uchardet Load() {
  Uchardet loaded;
  // Its symbols stay its own: nothing else in the process binds to them.
  loaded.library.reset(::dlopen(kUchardet, RTLD_NOW | RTLD_LOCAL));
  if (!loaded.library)
    throw std::runtime_error(std::string("content detection needs ") + kUchardet + ", which cannot be loaded: " +
                             ::dlerror());
  Resolve(loaded.library.get(), "uchardet_new", loaded.create);
  Resolve(loaded.library.get(), "uchardet_delete", loaded.destroy);
  Resolve(loaded.library.get(), "uchardet_handle_data", loaded.handleData);
  Resolve(loaded.library.get(), "uchardet_data_end", loaded.dataEnd);
  Resolve(loaded.library.get(), "uchardet_reset", loaded.reset);
  Resolve(loaded.library.get(), "uchardet_get_charset", loaded.charset);
  return loaded;
}

// Loaded once for the process, under the runtime's one-time initialisation,
// whichever thread asks first; a load that fails is tried again on the next
// call, and each caller is told why.
const Uchardet& Loaded() {
  static const Uchardet uchardet = Load();
  return uchardet;
}

} // namespace

// A detector exists only once the library is loaded: the calls on one never
// load, and never throw.
extern "C" {
uchardet_t uchardet_new(void) { return Loaded().create(); }
void uchardet_delete(uchardet_t detector) { Loaded().destroy(detector); }
int uchardet_handle_data(uchardet_t detector, const char* data, size_t length) {
  return Loaded().handleData(detector, data, length);
}
void uchardet_data_end(uchardet_t detector) { Loaded().dataEnd(detector); }
void uchardet_reset(uchardet_t detector) { Loaded().reset(detector); }
const char* uchardet_get_charset(uchardet_t detector) { return Loaded().charset(detector); }
}
