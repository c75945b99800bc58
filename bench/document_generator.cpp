/*
 * Writes a school exchange document as ISO-8859-1 XML from one seeded random stream, and returns
 * counts of what an export of it should produce. writeDocument sizes every table from the
 * assignment count. It plans all materias in memory first, so that assignments can refer to them
 * and duplicates can copy earlier ones. It then streams the centro element and its materias,
 * teachers, rooms, groups, time slots and assignments through Output into a BlockFile. Every
 * helper draws from the same Random in a fixed order, so reordering calls or adding a draw changes
 * everything written after that point.
 */
#include "bench/document_generator.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "bench/block_file.hpp"
#include "bench/random.hpp"

namespace thp::bench {
namespace {

// How often, in thousandths, the document carries each irregularity that real
// documents have.
constexpr unsigned kHalf = 500;
// Rates are read against chance() in thousandths, so 100 makes about one in ten of the materias
// after the four fixed ones an activity instead of a subject.
constexpr unsigned kActivityPerMille = 100;           // a materia is an activity
// Drawn only once more than 20 short-coded originals exist; see planMaterias.
constexpr unsigned kRepeatedSubjectPerMille = 20;     // a subject listed a second time
constexpr unsigned kNoSecondSurnamePerMille = 50;     // a teacher with one surname
constexpr unsigned kNoCapacityPerMille = 200;         // a room without its capacity
constexpr unsigned kPaddedCapacityPerMille = 50;      // a capacity with a leading blank
constexpr unsigned kUnknownGroupPerMille = 5;         // an assignment's group is not listed
constexpr unsigned kUnknownSubjectPerMille = 5;       // an assignment's subject is not listed
constexpr unsigned kNoTeacherPerMille = 10;           // an assignment without a teacher
// 850 leaves conexion empty on about 85% of assignments; the rest get 1 plus a draw below 40.
constexpr unsigned kWithoutConnectionPerMille = 850;  // an assignment joined to no other

// The document as ISO-8859-1 bytes.
class Output {
 public:
  // Whatever close returns becomes facts.bytes, so close must come after the last write.
  explicit Output(const std::filesystem::path& file) : file_(file) {}

  // Only raw asks the BlockFile to flush, so text added by value and attribute stays in the block
  // until the next raw call. Each element ends with raw, which bounds how far a block can grow
  // past full.
  void raw(std::string_view text) {
    file_.block() += text;
    file_.flushIfFull();
  }

  // UTF-8 text as ISO-8859-1 character data for an attribute value: markup
  // characters escaped, characters beyond Latin-1 as character references.
  void value(std::string_view text) {
    std::string& out = file_.block();
    for (std::size_t i = 0; i < text.size();) {
      const utf8::Decoded character = utf8::decode(text.substr(i));
      const char32_t cp = character.codePoint;  // a reference to U+FFFD where malformed
      i += character.length;
      // The four markup characters are tested before the Latin-1 range, so the "&" in "Artes
      // Escénicas & Danza" becomes "&amp;".
      switch (cp) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          // Worked values: "é" is U+00E9 and is written as the single byte 0xE9; "Ł" is U+0141,
          // above 0xFF, so it is written as "&#321;".
          if (cp <= 0xFF) {
            out += static_cast<char>(static_cast<unsigned char>(cp));
          } else {
            out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ';';
          }
      }
    }
  }

  // Writes a leading blank, then name="value", so callers write "<tag" first and may chain
  // attributes. An empty value still writes name="", which is how empty codes, second surnames and
  // teachers appear.
  void attribute(std::string_view name, std::string_view utf8) {
    std::string& out = file_.block();
    out += ' ';
    out += name;
    out += "=\"";
    value(utf8);
    out += '"';
  }

  std::uintmax_t close() { return file_.close(); }

 private:
  BlockFile file_;
};

// Upper-case ASCII letters and digits of a UTF-8 text, accents dropped: what
// an office types as a code.
std::string asciiCode(std::string_view name) {
  // Only these letters are folded; any other non-ASCII character, such as "º", is dropped. The map
  // is built once, on the first call.
  static const std::map<std::string_view, char> folded = {
      {"á", 'A'}, {"é", 'E'}, {"í", 'I'}, {"ó", 'O'}, {"ú", 'U'}, {"ü", 'U'},
      {"ñ", 'N'}, {"Á", 'A'}, {"É", 'E'}, {"Í", 'I'}, {"Ó", 'O'}, {"Ú", 'U'},
      {"Ñ", 'N'}, {"Ł", 'L'}, {"ł", 'L'}, {"ę", 'E'}, {"ë", 'E'}};
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      const char upper = text::upperCp1252(static_cast<char>(c));
      // ASCII blanks and punctuation are dropped as well, so "Física y Química" yields
      // "FISICAYQUIMICA".
      if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) out += upper;
      ++i;
      continue;
    }
    // The decoded length decides how far to skip, so an unlisted multi-byte letter is passed over
    // whole, not byte by byte.
    const std::size_t length = utf8::decode(name.substr(i)).length;
    const auto found = folded.find(name.substr(i, length));
    if (found != folded.end()) out += found->second;
    i += length;
  }
  return out;
}

// The first character of a UTF-8 word, as an upper-case ASCII letter.
char initial(std::string_view word) {
  // Only the text before the first blank counts, so a two-word given name gives its first word's
  // letter. A word with no foldable letter gives 'X'.
  const std::string code = asciiCode(word.substr(0, word.find(' ')));
  return code.empty() ? 'X' : code[0];
}

struct Named {
  const char* code;
  const char* name;
};

// Subjects of Spanish secondary schools; some short codes repeat, as they do
// between schools' and regions' habits.
constexpr Named kSubjects[] = {
    {"MAT", "Matemáticas"},
    {"LCL", "Lengua Castellana y Literatura"},
    {"ING", "Inglés"},
    {"FYQ", "Física y Química"},
    {"BYG", "Biología y Geología"},
    {"GEH", "Geografía e Historia"},
    {"EF", "Educación Física"},
    {"MUS", "Música"},
    {"TEC", "Tecnología y Digitalización"},
    {"EPV", "Educación Plástica, Visual y Audiovisual"},
    {"REL", "Religión"},
    {"VAL", "Valores Éticos"},
    {"FRA", "Francés"},
    {"LAT", "Latín"},
    {"GRI", "Griego"},
    {"FIL", "Filosofía"},
    {"HES", "Historia de España"},
    {"ECO", "Economía"},
    {"DT", "Dibujo Técnico"},
    {"QUI", "Química"},
    {"FIS", "Física"},
    {"BIO", "Biología"},
    {"TIC", "Tecnologías de la Información y la Comunicación"},
    {"CUC", "Cultura Clásica"},
    {"IAE", "Iniciativa Emprendedora"},
    {"PSI", "Psicología"},
    {"MAT", "Matemáticas Aplicadas a las Ciencias Sociales"},
    {"ART", "Artes Escénicas & Danza"},
    {"ALE", "Alemán"},
    {"VAL", "Valenciano: Lengua y Literatura"},
    {"EUS", "Euskera"},
    {"GAL", "Lingua Galega e Literatura"},
    {"CAT", "Llengua Catalana i Literatura"},
    {"ATE", "Atención Educativa"},
    {"PRO", "Proyecto de Investigación"},
    {"GEO", "Geología y Ciencias Ambientales"},
};

// Codes with letters beyond ASCII, as some offices write them.
constexpr const char* kAccentedCodes[] = {"FÍS",     "QUÍM",   "MÚS",       "EDUFÍS",   "ÉTICA",
                                          "ESPAÑOL", "DISEÑO", "GEOGRAFÍA", "LENGUA·C", "INGLÉS"};

// Each activity is written with its own code as codigo_actividad, which is how planMaterias tells
// activities from subjects. The one code longer than ten characters is flagged longCode.
constexpr Named kActivities[] = {
    {"GUARD", "Guardia de recreo"},
    {"TUT", "Tutoría con alumnos"},
    {"REU", "Reunión de departamento"},
    {"JDEP", "Jefatura de departamento"},
    {"BIBLIO", "Biblioteca"},
    {"ATPAD", "Atención a padres"},
    {"COORD", "Coordinación TIC"},
    {"GUARDIA-RECREO-PATIO", "Vigilancia de patio"},
    {"CCP", "Comisión de Coordinación Pedagógica"},
};

struct Level {
  const char* code;  // codigo_nivel
  const char* name;
  int courses;
};
// A level's index l and a course form the key l*10+course. It is used both for subject variants
// and for a group's idcurso; for example, BACH course 2 gives 12.
constexpr Level kLevels[] = {
    {"ESO", "ESO", 4},
    {"BACH", "Bachillerato", 2},
    {"FPB", "FP Básica", 2},
    {"SMR", "CFGM Sistemas Microinformáticos y Redes", 2},
    {"DAM", "CFGS Desarrollo de Aplicaciones Multiplataforma", 2},
};

// Multi-word names and letters beyond Latin-1 exercise initial(), asciiCode and character
// references.
constexpr const char* kGivenNames[] = {"José Luis", "María del Carmen",
                                       "Ana",       "Antonio",
                                       "Manuel",    "Francisco",
                                       "David",     "Laura",
                                       "Lucía",     "Íñigo",
                                       "Begoña",    "Jesús",
                                       "Ángel",     "Mónica",
                                       "Raúl",      "Sofía",
                                       "Álvaro",    "Nuria",
                                       "Xabier",    "Montserrat",
                                       "Łukasz",    "Zoë",
                                       "Ana María", "Juan Carlos",
                                       "Pilar",     "Rocío",
                                       "Iñaki",     "Agustín"};

constexpr const char* kSurnames[] = {
    "García", "Fernández", "González",   "Rodríguez", "López",    "Martínez",  "Sánchez",
    "Pérez",  "Gómez",     "Martín",     "Jiménez",   "Ruiz",     "Hernández", "Díaz",
    "Moreno", "Muñoz",     "Álvarez",    "Romero",    "Alonso",   "Gutiérrez", "Navarro",
    "Torres", "Domínguez", "Vázquez",    "Ramos",     "Gil",      "Ramírez",   "Serrano",
    "Blanco", "Molina",    "Castro",     "Ortiz",     "Rubio",    "Marín",     "Sanz",
    "Núñez",  "Iglesias",  "Medina",     "Garrido",   "Cortés",   "Castillo",  "Santos",
    "Lozano", "Guerrero",  "Cano",       "Prieto",    "Méndez",   "Cruz",      "Calvo",
    "Ibáñez", "Peña",      "Etxeberria", "Wałęsa",    "O'Connor", "Zubiri",    "Echevarría"};

constexpr const char* kRoomKinds[] = {"Laboratorio de Física",
                                      "Laboratorio de Química",
                                      "Aula de Informática",
                                      "Taller de Tecnología",
                                      "Aula de Música",
                                      "Gimnasio",
                                      "Biblioteca",
                                      "Sala de Usos Múltiples"};
constexpr const char* kRoomCodes[] = {"GIM", "BIB", "SUM", "MUS", "PLA", "TEC", "INF", "LAB"};

// dni indexes this 23-letter string with the number modulo 23.
constexpr const char* kDniLetters = "TRWAGMYFPDXBNJZSQVHLCKE";

// longCode marks codes over ten characters, and duplicate marks a copy of an earlier subject.
// Neither is written to the document; both only steer counting in planMaterias.
struct Materia {
  std::string code;  // as written, may carry blanks
  std::string name;
  std::string activity;  // codigo_actividad
  bool longCode = false;
  bool duplicate = false;
};

// Builds count materias: the four fixed ones first, then an activity, a duplicate or a new subject
// for each later position. facts.subjects, activities and duplicateSubjects are updated as it
// goes. writeDocument passes at least 24, so all four fixed entries always fit.
std::vector<Materia> planMaterias(std::size_t count, Random& random, DocumentFacts& facts) {
  std::vector<Materia> materias;
  materias.reserve(count);
  // The map counts earlier uses of each subject at each level and course, so that repeats get
  // numbered names.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> variants;  // subject, level → used
  std::map<std::size_t, std::size_t> activityVariants;
  // Holds indices into materias of subjects that are neither duplicates nor long-coded. Duplicates
  // copy only these.
  std::vector<std::size_t> originals;  // short-coded subjects a duplicate may copy

  auto subject = [&] {
    const std::size_t s = random.below(std::size(kSubjects));
    const std::size_t l = random.below(std::size(kLevels));
    const Level& level = kLevels[l];
    const int course = 1 + static_cast<int>(random.below(static_cast<std::size_t>(level.courses)));
    // The post-increment returns the earlier count. The first use gets 0 and the second gets 1,
    // which appends " (2)" to its name.
    const std::size_t variant = variants[{s, l * 10 + static_cast<std::size_t>(course)}]++;
    Materia m;
    m.name = std::string(kSubjects[s].name) + " " + std::to_string(course) + "º " + level.name;
    if (variant > 0) m.name += " (" + std::to_string(variant + 1) + ")";
    // Course 3 of ESO gives "3E", so the MAT code with this tag becomes "MAT3E".
    const std::string tag = std::to_string(course) + level.code[0];
    // Shares of the form: 30% base plus tag; 25% bare base, which can repeat across levels; 8%
    // lower or mixed case; 10% long; 5% accented; 2% blank-padded; 20% with a group letter.
    const std::size_t kind = random.below(100);
    const std::string base = kSubjects[s].code;
    if (kind < 30) {
      m.code = base + tag;
    } else if (kind < 55) {
      m.code = base;
    } else if (kind < 63) {
      m.code = random.chance(kHalf) ? text::lowerAscii(base + tag)
                                    : base.substr(0, 1) + text::lowerAscii(base.substr(1));
    } else if (kind < 73) {
      // Worked example: "Inglés" folds to "INGLES". The tag "2B" makes "INGLES2B", and X padding
      // brings it to "INGLES2BXXX", 11 characters.
      std::string longCode = asciiCode(kSubjects[s].name);
      if (longCode.size() > 16) longCode.resize(16);
      m.code = longCode + tag;
      while (m.code.size() <= 10) m.code += 'X';
      m.longCode = true;
    } else if (kind < 78) {
      m.code = random.pick(kAccentedCodes);
    } else if (kind < 80) {
      m.code = " " + base + " ";
    } else {
      m.code = base + tag + "-" + static_cast<char>('A' + random.below(6));
    }
    const std::size_t task = random.below(100);
    // 90% LECT, 3% empty, 4% TUT, 3% REU. No subject code equals any of these, so the isActivity
    // test counts all of them as subjects.
    m.activity = task < 90 ? "LECT" : task < 93 ? "" : task < 97 ? "TUT" : "REU";
    return m;
  };

  auto activity = [&] {
    const std::size_t a = random.below(std::size(kActivities));
    const std::size_t variant = activityVariants[a]++;
    Materia m;
    m.name = kActivities[a].name;
    if (variant > 0) m.name += " " + std::to_string(variant + 1);
    m.code = kActivities[a].code;
    m.longCode = m.code.size() > 10;
    m.activity = m.code;
    return m;
  };

  // The fixed four always become M1 to M4. TUT carries the blank-padded activity " TUT ", which
  // isActivity handles as a special case.
  const Materia fixed[] = {{"LECTIVA", "Actividad lectiva", "LECTIVA"},
                           {"GUARDIA", "Guardia", "GUARDIA"},
                           {"TUT", "Tutoría", " TUT "},
                           {"REU", "Reunión", "REU"}};
  for (std::size_t i = 0; i < count; ++i) {
    Materia m;
    if (i < std::size(fixed)) {
      m = fixed[i];
    } else if (random.chance(kActivityPerMille)) {
      m = activity();
    } else if (originals.size() > 20 && random.chance(kRepeatedSubjectPerMille)) {
      // The same subject twice, as a document merged from two sources has it.
      m = materias[originals[random.below(originals.size())]];
      m.duplicate = true;
    } else {
      m = subject();
    }
    // LECTIVA, GUARDIA and REU match through the first clause and TUT through the second, so all
    // four fixed entries count as activities.
    const bool isActivity = m.activity == m.code || (m.code == "TUT" && m.activity == " TUT ");
    if (isActivity) {
      ++facts.activities;
    } else {
      ++facts.subjects;
      if (m.duplicate) {
        ++facts.duplicateSubjects;
      } else if (!m.longCode) {
        // i is the index this materia will have after the push_back below.
        originals.push_back(i);
      }
    }
    materias.push_back(std::move(m));
  }
  return materias;
}

std::string dni(Random& random) {
  // The result is an eight-digit number from 10000000 upward, followed by the letter picked by the
  // number modulo 23.
  const std::size_t number = 10000000 + random.below(89999999);
  return std::to_string(number) + kDniLetters[number % 23];
}

void writeProfesores(Output& out, std::size_t count, Random& random) {
  out.raw("  <profesores>\n");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string given = random.pick(kGivenNames);
    const std::string first = random.pick(kSurnames);
    const std::string second =
        random.chance(kNoSecondSurnamePerMille) ? "" : random.pick(kSurnames);
    // Two letters for a teacher with one surname, three otherwise.
    std::string initials{initial(given), initial(first)};
    if (!second.empty()) initials += initial(second);
    // Shares: 65% initials; 8% lower case; 5% capitalised; 10% with a digit; 5% folded full name;
    // 2% empty; 5% first given word. Codes can repeat, but idprofesor is unique.
    const std::size_t kind = random.below(100);
    std::string code;
    if (kind < 65) {
      code = initials;
    } else if (kind < 73) {
      code = text::lowerAscii(initials);
    } else if (kind < 78) {
      code = initials.substr(0, 1) + text::lowerAscii(initials.substr(1));
    } else if (kind < 88) {
      code = initials + std::to_string(1 + random.below(9));
    } else if (kind < 93) {
      // Surnames and the given name are run together, and asciiCode drops their blanks.
      code = asciiCode(first + second + given);
    } else if (kind < 95) {
      code = "";
    } else {
      code = asciiCode(given.substr(0, given.find(' ')));
    }
    out.raw("    <profesor");
    out.attribute("codigo", code);
    out.attribute("nombre", given);
    out.attribute("apellido1", first);
    out.attribute("apellido2", second);
    out.attribute("documento", dni(random));
    out.attribute("idprofesor", "P" + std::to_string(i + 1));
    out.raw("/>\n");
  }
  out.raw("  </profesores>\n");
}

void writeAulas(Output& out, std::size_t count, Random& random) {
  out.raw("  <aulas>\n");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t kind = random.below(100);
    // The room number is drawn rather than taken from i, so two rooms can share a number and
    // therefore a code. idaula stays unique.
    const std::string number = std::to_string(1 + random.below(count));
    std::string code;
    std::string name = "Aula " + number;
    if (kind < 50) {
      code = "A" + number;
    } else if (kind < 55) {
      code = "a" + number;
    } else if (kind < 65) {
      name = std::string(random.pick(kRoomKinds)) + " " + number;
    } else if (kind < 70) {
      code = "LABORATORIO-QUIMICA-" + number;
      name = "Laboratorio de Química " + number;
    } else {
      code = std::string(random.pick(kRoomCodes)) + number;
      name = std::string(random.pick(kRoomKinds)) + " " + number;
    }
    std::string capacity;
    if (!random.chance(kNoCapacityPerMille)) {
      // A padded capacity reads like " 17". Capacities run from 16 upward.
      if (random.chance(kPaddedCapacityPerMille)) capacity = " ";
      capacity += std::to_string(16 + random.below(20));
    }
    out.raw("    <daula");
    out.attribute("codigo", code);
    out.attribute("nombre", name);
    out.attribute("capacidad_alumnos", capacity);
    out.attribute("idaula", "R" + std::to_string(i + 1));
    out.raw("/>\n");
  }
  out.raw("  </aulas>\n");
}

void writeGrupos(Output& out, std::size_t count, Random& random) {
  out.raw("  <grupos>\n");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t l = random.below(std::size(kLevels));
    const Level& level = kLevels[l];
    const int course = 1 + static_cast<int>(random.below(static_cast<std::size_t>(level.courses)));
    // The group letter is one of A to H.
    const std::string letter(1, static_cast<char>('A' + random.below(8)));
    const std::string prefix = std::to_string(course) + level.code;
    const std::size_t kind = random.below(100);
    std::string code;
    if (kind < 75) {
      code = prefix + "-" + letter;
    } else if (kind < 80) {
      code = text::lowerAscii(prefix + "-" + letter);
    } else if (kind < 88) {
      // These codes exceed ten characters; for example, "2BACH-CIENCIAS-TECNOLOGIA".
      code = prefix + (random.chance(kHalf) ? "-DIVERSIFICACION" : "-CIENCIAS-TECNOLOGIA");
    } else {
      code = prefix + letter;
    }
    out.raw("    <dgrupo");
    out.attribute("codigo", code);
    out.attribute("nombre", std::to_string(course) + "º " + level.name + " " + letter);
    out.attribute("codigo_nivel", level.code);
    out.attribute("curso", std::to_string(course));
    out.attribute("cgrupo", letter);
    out.attribute("idgrupo", "G" + std::to_string(i + 1));
    // For example, FPB is index 2, so its course 1 gives "C21".
    out.attribute("idcurso", "C" + std::to_string(l * 10 + static_cast<std::size_t>(course)));
    out.raw("/>\n");
  }
  out.raw("  </grupos>\n");
}

std::string clock(int minutes) {
  char text[8];
  // Hours wrap modulo 24. Eight bytes hold "HH:MM" and its terminator.
  std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
  return text;
}

std::size_t writeFranjas(Output& out, Random& random) {
  // Six periods plus a draw below 7, over five days.
  const int periods = 6 + static_cast<int>(random.below(7));  // 30 to 60 slots
  out.raw("  <franjashorarias>\n");
  for (int day = 1; day <= 5; ++day) {
    for (int period = 1; period <= periods; ++period) {
      // Worked example: period 1 starts at 510 minutes, 08:30. From period 4 on, 30 minutes are
      // added, so period 4 starts at 510+165+30 = 705, 11:45, and ends at 12:40.
      const int start = 8 * 60 + 30 + (period - 1) * 55 + (period > 3 ? 30 : 0);
      out.raw("    <franjahoraria");
      out.attribute("dia_semana", std::to_string(day));
      out.attribute("posicion", std::to_string(period));
      out.attribute("hora_inicio", clock(start));
      out.attribute("hora_final", clock(start + 55));
      out.raw("/>\n");
    }
  }
  out.raw("  </franjashorarias>\n");
  // The DIASHORAST record count in facts comes from this return value.
  return static_cast<std::size_t>(5 * periods);
}

const char* hoursText(Random& random) {
  // Shares: 2% "0", 25% "1", 28% "2", 20% "3", 13% "4", 5% "5", 1.8% "6", 2% each for "1.5" and
  // "2.5", 1% "0.5" and 0.2% "15".
  const std::size_t r = random.below(1000);
  if (r < 20) return "0";
  if (r < 270) return "1";
  if (r < 550) return "2";
  if (r < 750) return "3";
  if (r < 880) return "4";
  if (r < 930) return "5";
  if (r < 948) return "6";
  if (r < 968) return "1.5";
  if (r < 988) return "2.5";
  if (r < 998) return "0.5";
  return "15";
}

}  // namespace

DocumentFacts writeDocument(const DocumentPlan& plan, const std::filesystem::path& file) {
  // A request for zero assignments is treated as one, so a minimal school is still written.
  const std::size_t n = std::max<std::size_t>(plan.assignments, 1);
  Random random(plan.seed);
  DocumentFacts facts;
  // Worked example: 20000 assignments give 1000 materias, 500 teachers, 250 rooms and 333 groups.
  // 100 assignments fall to the floors of 24, 8, 6 and 6.
  const std::size_t materiaCount = std::max<std::size_t>(n / 20, 24);
  const std::size_t teacherCount = std::max<std::size_t>(n / 40, 8);
  const std::size_t roomCount = std::max<std::size_t>(n / 80, 6);
  const std::size_t groupCount = std::max<std::size_t>(n / 60, 6);

  // Materias are planned before the file is opened, so their draws come first in the stream.
  const std::vector<Materia> materias = planMaterias(materiaCount, random, facts);

  Output out(file);
  out.raw("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
  out.raw("<!-- ");
  out.value("Exportación de PLADUNA: centro generado, " + std::to_string(n) + " asignaturas");
  out.raw(" -->\n<centro");
  // Blanks on both sides; seed 1 gives " 28100001 ".
  out.attribute("codigo_interno", " 28" + std::to_string(100000 + plan.seed % 900000) + " ");
  out.attribute("nombre", "IES Generado n.º " + std::to_string(plan.seed));
  out.attribute("curso", "2026-2027");
  out.attribute("version", "3.2");
  out.attribute("fecha_exportacion", "10/12/2026 9:15:02");
  out.raw(">\n  <materias>\n");
  for (std::size_t i = 0; i < materias.size(); ++i) {
    out.raw("    <dmateria");
    out.attribute("codigo", materias[i].code);
    out.attribute("nombre", materias[i].name);
    out.attribute("codigo_actividad", materias[i].activity);
    out.attribute("idmateria", "M" + std::to_string(i + 1));
    out.raw("/>\n");
  }
  out.raw("  </materias>\n");
  writeProfesores(out, teacherCount, random);
  writeAulas(out, roomCount, random);
  writeGrupos(out, groupCount, random);
  const std::size_t slotCount = writeFranjas(out, random);

  out.raw("  <asignaturas>\n");
  for (std::size_t i = 0; i < n; ++i) {
    // Real ids run from G1 up. The "G0" form below has a leading zero that no real id has.
    std::string group = "G" + std::to_string(1 + random.below(groupCount));
    if (random.chance(kUnknownGroupPerMille)) {
      group = "G0" + std::to_string(i);  // a group the document does not have
      ++facts.assignmentsNoGroup;
    }
    // The materia index is drawn even when the id is replaced, so the number of draws stays fixed.
    std::size_t materia = random.below(materias.size());
    std::string subject = "M" + std::to_string(materia + 1);
    if (random.chance(kUnknownSubjectPerMille)) {
      subject = "M0" + std::to_string(i);  // a subject the document does not have
      ++facts.assignmentsOmitted;
    } else if (materias[materia].duplicate) {
      ++facts.assignmentsOmitted;
    }
    std::string teacher = "P" + std::to_string(1 + random.below(teacherCount));
    if (random.chance(kNoTeacherPerMille)) teacher.clear();
    // subject[1] is '0' only for the unknown form, because real ids start at M1.
    const bool omitted = subject[1] == '0' || materias[materia].duplicate;
    if (teacher.empty() && !omitted) ++facts.assignmentsNoTeacher;
    // Worked example: an assignment with both an unknown group and an unknown subject is counted
    // in assignmentsNoGroup at the G0 step and undone here, so it stays only in
    // assignmentsOmitted.
    if (omitted && group[1] == '0') --facts.assignmentsNoGroup;  // omitted: no notice for it
    out.raw("    <dasignatura");
    out.attribute("cgrupo", group);
    out.attribute("casig", subject);
    out.attribute("cprofe", teacher);
    out.attribute("conexion", random.chance(kWithoutConnectionPerMille)
                                  ? ""
                                  : std::to_string(1 + random.below(40)));
    out.attribute("nhoras", hoursText(random));
    out.raw("/>\n");
  }
  out.raw("  </asignaturas>\n</centro>\n");
  // Every record is written by now, so the count close returns covers the whole document.
  facts.bytes = out.close();

  // ASIGNOMT counts every materia except duplicates, activities included. ASIGT counts every
  // assignment except omitted ones.
  facts.records = {materiaCount - facts.duplicateSubjects,
                   teacherCount,
                   roomCount,
                   groupCount,
                   slotCount,
                   n - facts.assignmentsOmitted};
  return facts;
}

}  // namespace thp::bench
