/*
 * Turns the words after the program name into an Invocation and maps commands to and from their
 * typed words. Parsing is one pass in which options may sit anywhere: the first word that is not
 * an option becomes the command, and the next one becomes the document. Checks that depend on the
 * command run after that pass, because an option may come before its command. Every misuse throws
 * UsageError with a Spanish message. asksForJson reads the raw words separately, so the JSON
 * choice is known even when parsing throws.
 */
#include "app/cli/command_line.hpp"

#include "app/flow/run_log.hpp"
#include "storage/platform.hpp"

namespace thp::cli {
namespace {

// Help has three spellings and version only its long option. Any other word gives nullopt, which
// lets the caller tell an unknown option from an unknown command.
std::optional<Command> commandNamed(const std::string& word) {
  if (word == "export") return Command::Export;
  if (word == "check") return Command::Check;
  if (word == "import") return Command::Import;
  if (word == "show") return Command::Show;
  if (word == "--help" || word == "-h" || word == "help") return Command::Help;
  if (word == "--version") return Command::Version;
  return std::nullopt;
}

}  // namespace

// Help and Version fall through to an empty view, which the JSON report header writes as null.
std::string_view commandWord(Command command) {
  switch (command) {
    case Command::Export:
      return "export";
    case Command::Check:
      return "check";
    case Command::Import:
      return "import";
    case Command::Show:
      return "show";
    case Command::Help:
    case Command::Version:
      break;
  }
  return {};
}

bool isRun(Command command) {
  return command == Command::Export || command == Command::Check || command == Command::Import;
}

// A plain scan with no parsing, so "--json" counts even in arguments that parseArguments later
// rejects.
bool asksForJson(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "--json") return true;
  return false;
}

namespace {

// When runLogFile gives no path, the help still shows where the log would be, written with the
// platform's environment variable.
std::string runLogLocation() {
  const auto file = flow::runLogFile();
  return file ? platform::displayPath(*file)
#ifdef _WIN32
              : std::string("%LOCALAPPDATA%\\TransHorvalPladuna\\registro.log");
#else
              : std::string("$XDG_STATE_HOME/TransHorvalPladuna/registro.log");
#endif
}

}  // namespace

// The log location is worked out anew on each call, so the text follows the current state of the
// run log.
std::string usageText() {
  return "Uso:\n"
         "  transhorval export DOCUMENTO.xml [--dir DIRECTORIO] [--json]\n"
         "      Crea de nuevo las seis tablas de Horvalen a partir del documento de PLADUNA.\n"
         "  transhorval check DOCUMENTO.xml [--json]\n"
         "      Hace el mismo trabajo e informa de lo mismo, sin escribir nada.\n"
         "  transhorval import DOCUMENTO.xml [--dir DIRECTORIO] [--json]\n"
         "      Escribe la solución de SOLUC en ResultadoHorval<DOCUMENTO>.xml.\n"
         "  transhorval show TABLA.DBF [--csv | --json]\n"
         "      Muestra una tabla dBase (de cualquier nivel): su cabecera y sus registros,\n"
         "      los borrados marcados; con --csv, para una hoja de cálculo.\n"
         "  transhorval --help | --version\n"
         "\n"
         "Con --json el informe sale como un documento JSON en la salida estándar.\n"
         "El directorio de trabajo es C:\\HTEMP (fuera de Windows, el de Wine:\n"
         "$WINEPREFIX/drive_c/HTEMP); TRANSHORVAL_HTEMP o --dir lo cambian.\n"
         "Códigos de salida: 0 hecho, 1 error, 2 falta un archivo de entrada, 64 uso incorrecto.\n"
         "Cada export, check e import queda anotado en el registro de ejecuciones:\n"
         "  " +
         runLogLocation() +
         "\n"
         "(si algo falla, envíe este archivo a quien le ayuda; THP_NO_LOG=1 lo desactiva).\n";
}

Invocation parseArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError("Falta la orden.");
  Invocation invocation;
  std::optional<Command> command;
  bool haveDocument = false;
  bool dirGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // --dir takes the next word whatever it looks like: in "export --dir -x doc.xml" the directory
    // is "-x".
    if (argument == "--dir") {
      if (i + 1 >= arguments.size()) throw UsageError("Falta el directorio tras --dir.");
      if (dirGiven) throw UsageError("--dir aparece dos veces.");
      if (arguments[i + 1].empty()) throw UsageError("El directorio tras --dir está vacío.");
      invocation.directory = platform::pathFromUtf8(arguments[++i]);
      dirGiven = true;
    } else if (argument == "--json") {
      invocation.json = true;
    } else if (argument == "--csv") {
      invocation.csv = true;
    } else if (!command) {
      command = commandNamed(argument);
      // A dash word met before any command is reported as an unknown option, not as an unknown
      // command.
      if (!command && !argument.empty() && argument[0] == '-')
        throw UsageError("Opción desconocida: " + argument);
      if (!command) throw UsageError("Orden desconocida: " + argument);
      // Help and version must be the only argument. In ["--json", "--help"] the size is 2, so the
      // call throws.
      if (*command == Command::Help || *command == Command::Version) {
        if (arguments.size() > 1) throw UsageError("Sobran argumentos tras " + argument);
        invocation.command = *command;
        return invocation;
      }
    } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
      throw UsageError("Opción desconocida: " + argument);
    } else if (haveDocument) {
      throw UsageError("Sobra el argumento " + argument);
    } else {
      invocation.document = platform::pathFromUtf8(argument);
      haveDocument = true;
    }
  }
  // Reached when every word was an option, e.g. ["--json"] or ["--dir", "d"].
  if (!command) throw UsageError("Falta la orden.");
  invocation.command = *command;
  // check writes nothing and show reads one given table, so a working directory has no use for
  // either.
  if (dirGiven && (*command == Command::Check || *command == Command::Show))
    throw UsageError("--dir no va con " + std::string(commandWord(*command)) + ".");
  if (invocation.csv && *command != Command::Show) throw UsageError("--csv solo va con show.");
  if (invocation.csv && invocation.json) throw UsageError("--csv y --json no van juntas.");
  if (!haveDocument)
    throw UsageError(*command == Command::Show ? "Falta la tabla." : "Falta el documento XML.");
  return invocation;
}

}  // namespace thp::cli
