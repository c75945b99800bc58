// The calls of platform.hpp that need no platform code.
#include "storage/platform.hpp"

#include <cerrno>
#include <system_error>

#include "storage/retry.hpp"

namespace thp::platform {

// retryWhileHeld repeats the lambda while it returns Held. lock keeps the result of the last
// attempt, so an empty optional comes back when the holder has not let go within the retry budget.
std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file) {
  std::optional<FileLock> lock;
  retryWhileHeld([&] {
    lock = tryAcquire(file);
    return lock ? Attempt::Done : Attempt::Held;
  });
  return lock;
}

// Reads in 4096-byte chunks until fread returns 0, which happens both at end of file and on error.
// ferror then tells the two apart, and any partial content read before an error is dropped.
std::optional<std::string> readRest(std::FILE* stream) {
  std::string content;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    content.append(buffer, got);
  if (std::ferror(stream)) return std::nullopt;
  return content;
}

// The error_code overload makes a missing or unreachable path give false instead of throwing. An
// empty path is refused before the file system is asked.
bool fileExists(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Fixed texts give the same message whatever locales the machine has. Any other value returns
// none, so errorText falls back to the system's own text.
std::optional<std::string> errorWords(int errnum) {
  // glibc's own Spanish texts, for the errors a run meets: the same whatever
  // locales (and LANGUAGE) the machine has.
  switch (errnum) {
    case EROFS:
      return "Sistema de ficheros de sólo lectura";
    case ENOSPC:
      return "No queda espacio en el dispositivo";
#ifdef EDQUOT
    case EDQUOT:
      return "Se ha excedido la cuota de disco";
#endif
    case EFBIG:
      return "Fichero demasiado grande";
    case EACCES:
      return "Permiso denegado";
    case EPERM:
      return "Operación no permitida";
    case ENOENT:
      return "No existe el fichero o el directorio";
    case EIO:
      return "Error de entrada/salida";
    case ENOTDIR:
      return "No es un directorio";
    case EISDIR:
      return "Es un directorio";
    case EBUSY:
      return "Dispositivo o recurso ocupado";
    case ENAMETOOLONG:
      return "Nombre de fichero demasiado largo";
    case EMFILE:
      return "Demasiados ficheros abiertos";
    case EEXIST:
      return "El fichero ya existe";
    case EXDEV:
      return "Enlace cruzado entre dispositivos no permitido";
    default:
      return std::nullopt;
  }
}

// FNV-1a with the standard 64-bit offset basis and prime. Each byte is taken as unsigned, so bytes
// above 127 hash alike whether char is signed or not, and the multiplication wraps modulo 2^64.
std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace thp::platform
