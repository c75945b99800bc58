/*
 * Produces benchmark inputs. writeDocument writes a seeded ISO-8859-1 school exchange document and
 * returns DocumentFacts. writeSoluc reads the ASIGT, AULAT and DIASHORAST tables an export left in
 * a directory and writes SOLUC.DBF over them; it returns SolucFacts and, when asked, one
 * SolucEntry per record. Both draw from the local splitmix64 Random, so their output depends only
 * on the seed and, for SOLUC, on the tables read; the order of draws is part of that. Document
 * text is buffered by Output and written in 1 MiB blocks, and SOLUC records are built with the
 * test-support DBF builder and flushed at the same size.
 */
#include "bench/generator.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "formats/dbf/table.hpp"
#include "formats/text.hpp"
#include "storage/platform.hpp"
#include "tests/support/dbf_builder.hpp"

namespace thp::bench {
namespace {

// splitmix64: small, fast, and the same everywhere (the standard library's
// distributions are not).
class Random {
 public:
  // The seed is multiplied by an odd constant and offset, so each seed, zero included, gives a
  // different starting state.
  explicit Random(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  // The state only ever advances by a fixed increment; the mixing steps work on a copy, z.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The result is the remainder of next() divided by n, so it lies between 0 and n-1. n must not
  // be zero.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // True with a probability of perMille / 1000.
  bool chance(unsigned perMille) { return below(1000) < perMille; }
  // N is deduced from the array type, so callers must pass an array, not a pointer. The reference
  // returned points into that array.
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// The document as ISO-8859-1 bytes, written out in large blocks.
class Output {
 public:
  // Throws with the errno text if the file cannot be opened. The buffer is reserved past kBlock
  // because raw flushes only after the buffer reaches kBlock, so one call can carry it over.
  explicit Output(const std::filesystem::path& file) : file_(file) {
    stream_ = platform::openFile(file, "wb");
    if (stream_ == nullptr)
      throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    buffer_.reserve(kBlock + 4096);
  }
  // Closes only when close() was not reached, for example while an exception unwinds
  // writeDocument. Nothing is flushed here, so buffered text is not written.
  ~Output() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // value and attribute never check the size; the next raw call flushes for them.
  void raw(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kBlock) flush();
  }

  // UTF-8 text as ISO-8859-1 character data for an attribute value: markup
  // characters escaped, characters beyond Latin-1 as character references.
  void value(std::string_view utf8) {
    // The lead byte alone sets the length: 0xF0 and above take 4 bytes, 0xE0 take 3 and 0xC0 take
    // 2. Any other byte stands as its own code point. Each continuation byte adds its low six
    // bits, so "é" (C3 A9) becomes 0xE9 and "Ł" (C5 81) becomes 0x141, written as "&#321;".
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      char32_t cp = lead;
      std::size_t length = 1;
      if (lead >= 0xF0) {
        cp = lead & 0x07u, length = 4;
      } else if (lead >= 0xE0) {
        cp = lead & 0x0Fu, length = 3;
      } else if (lead >= 0xC0) {
        cp = lead & 0x1Fu, length = 2;
      }
      for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
      i += length;
      // The markup characters are escaped before the Latin-1 test.
      switch (cp) {
        case '&':
          buffer_ += "&amp;";
          break;
        case '<':
          buffer_ += "&lt;";
          break;
        case '>':
          buffer_ += "&gt;";
          break;
        case '"':
          buffer_ += "&quot;";
          break;
        default:
          if (cp <= 0xFF) {
            buffer_ += static_cast<char>(static_cast<unsigned char>(cp));
          } else {
            buffer_ += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ';';
          }
      }
    }
  }

  // An empty value still writes name="", so empty fields appear in the document rather than being
  // left out.
  void attribute(std::string_view name, std::string_view utf8) {
    buffer_ += ' ';
    buffer_ += name;
    buffer_ += "=\"";
    value(utf8);
    buffer_ += '"';
  }

  // stream_ is cleared before any throw, so the destructor never closes it a second time. The
  // value returned is the total number of bytes fwrite accepted.
  std::uintmax_t close() {
    flush();
    const bool failed = std::fclose(stream_) != 0;
    stream_ = nullptr;
    if (failed) throw std::runtime_error("cannot write " + file_.string());
    return written_;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // written_ grows only after a complete write; a short write throws with the buffer left as it
  // was.
  void flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
      throw std::runtime_error("cannot write " + file_.string() + ": " + std::strerror(errno));
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::filesystem::path file_;
  std::FILE* stream_ = nullptr;
  std::string buffer_;
  std::uintmax_t written_ = 0;
};

// Upper-case ASCII letters and digits of a UTF-8 text, accents dropped: what
// an office types as a code.
std::string asciiCode(std::string_view utf8) {
  // Letters not in this map are dropped from the code.
  static const std::map<std::string_view, char> folded = {
      {"á", 'A'}, {"é", 'E'}, {"í", 'I'}, {"ó", 'O'}, {"ú", 'U'}, {"ü", 'U'},
      {"ñ", 'N'}, {"Á", 'A'}, {"É", 'E'}, {"Í", 'I'}, {"Ó", 'O'}, {"Ú", 'U'},
      {"Ñ", 'N'}, {"Ł", 'L'}, {"ł", 'L'}, {"ę", 'E'}, {"ë", 'E'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      const char upper = text::upperCp1252(static_cast<char>(c));
      if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) out += upper;
      ++i;
      continue;
    }
    // The length comes from the lead byte only, so a two-byte letter is skipped as one unit.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const auto found = folded.find(utf8.substr(i, length));
    if (found != folded.end()) out += found->second;
    i += length;
  }
  return out;
}

// The first character of a UTF-8 word, as an upper-case ASCII letter.
char initial(std::string_view word) {
  // Only the first word counts. A word with no foldable letter gives 'X'.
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

// The level index l and a course form the key l*10+course, used both for subject variants and for
// a group's idcurso.
struct Level {
  const char* code;  // codigo_nivel
  const char* name;
  int courses;
};
constexpr Level kLevels[] = {
    {"ESO", "ESO", 4},
    {"BACH", "Bachillerato", 2},
    {"FPB", "FP Básica", 2},
    {"SMR", "CFGM Sistemas Microinformáticos y Redes", 2},
    {"DAM", "CFGS Desarrollo de Aplicaciones Multiplataforma", 2},
};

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

// dni picks its letter at the number modulo 23 in this 23-letter string.
constexpr const char* kDniLetters = "TRWAGMYFPDXBNJZSQVHLCKE";

// longCode and duplicate are never written; they only steer counting and copying in planMaterias.
struct Materia {
  std::string code;  // as written, may carry blanks
  std::string name;
  std::string activity;  // codigo_actividad
  bool longCode = false;
  bool duplicate = false;
};

// The first four materias are fixed. Each later one is an activity (10%), a duplicate of an
// earlier short-coded subject (2%, once more than 20 exist) or a new subject. Facts are counted as
// each is made.
std::vector<Materia> planMaterias(std::size_t count, Random& random, DocumentFacts& facts) {
  std::vector<Materia> materias;
  materias.reserve(count);
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> variants;  // subject, level → used
  std::map<std::size_t, std::size_t> activityVariants;
  std::vector<std::size_t> originals;  // short-coded subjects a duplicate may copy

  auto subject = [&] {
    const std::size_t s = random.below(std::size(kSubjects));
    const std::size_t l = random.below(std::size(kLevels));
    const Level& level = kLevels[l];
    const int course = 1 + static_cast<int>(random.below(static_cast<std::size_t>(level.courses)));
    // The first use of a subject, level and course gets 0. Later uses append " (2)", " (3)" and so
    // on, so names stay distinct unless duplicated on purpose.
    const std::size_t variant = variants[{s, l * 10 + static_cast<std::size_t>(course)}]++;
    Materia m;
    m.name = std::string(kSubjects[s].name) + " " + std::to_string(course) + "º " + level.name;
    if (variant > 0) m.name += " (" + std::to_string(variant + 1) + ")";
    const std::string tag = std::to_string(course) + level.code[0];
    // Shares of the code form: 30% base plus tag such as "MAT3E", 25% bare base, 8% changed case,
    // 10% long, 5% accented, 2% blank-padded, 20% with a group letter.
    const std::size_t kind = random.below(100);
    const std::string base = kSubjects[s].code;
    if (kind < 30) {
      m.code = base + tag;
    } else if (kind < 55) {
      m.code = base;
    } else if (kind < 63) {
      m.code = random.chance(500) ? text::lowerAscii(base + tag)
                                  : base.substr(0, 1) + text::lowerAscii(base.substr(1));
    } else if (kind < 73) {
      // Worked example: "Inglés" folds to "INGLES". With the tag "2B" it is padded with X to
      // "INGLES2BXXX", which is over ten characters.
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
    // No subject code equals LECT, TUT, REU or an empty text, so every subject fails the
    // isActivity test below.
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

  // These become M1 to M4 in every document. TUT's blank-padded " TUT " is matched by the second
  // clause of isActivity.
  const Materia fixed[] = {{"LECTIVA", "Actividad lectiva", "LECTIVA"},
                           {"GUARDIA", "Guardia", "GUARDIA"},
                           {"TUT", "Tutoría", " TUT "},
                           {"REU", "Reunión", "REU"}};
  for (std::size_t i = 0; i < count; ++i) {
    Materia m;
    if (i < std::size(fixed)) {
      m = fixed[i];
    } else if (random.chance(100)) {
      m = activity();
    } else if (originals.size() > 20 && random.chance(20)) {
      // The same subject twice, as a document merged from two sources has it.
      m = materias[originals[random.below(originals.size())]];
      m.duplicate = true;
    } else {
      m = subject();
    }
    // Activities carry their own code as codigo_actividad, so this equality is what classifies
    // them.
    const bool isActivity = m.activity == m.code || (m.code == "TUT" && m.activity == " TUT ");
    if (isActivity) {
      ++facts.activities;
    } else {
      ++facts.subjects;
      if (m.duplicate) {
        ++facts.duplicateSubjects;
      } else if (!m.longCode) {
        // i is the index this materia takes in materias below.
        originals.push_back(i);
      }
    }
    materias.push_back(std::move(m));
  }
  return materias;
}

std::string dni(Random& random) {
  const std::size_t number = 10000000 + random.below(89999999);
  return std::to_string(number) + kDniLetters[number % 23];
}

void writeProfesores(Output& out, std::size_t count, Random& random) {
  out.raw("  <profesores>\n");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string given = random.pick(kGivenNames);
    const std::string first = random.pick(kSurnames);
    // 5% of teachers get one surname and therefore two-letter initials.
    const std::string second = random.chance(50) ? "" : random.pick(kSurnames);
    std::string initials{initial(given), initial(first)};
    if (!second.empty()) initials += initial(second);
    const std::size_t kind = random.below(100);
    std::string code;
    // Teacher codes can repeat, or be empty in 2% of cases; idprofesor is the unique key.
    if (kind < 65) {
      code = initials;
    } else if (kind < 73) {
      code = text::lowerAscii(initials);
    } else if (kind < 78) {
      code = initials.substr(0, 1) + text::lowerAscii(initials.substr(1));
    } else if (kind < 88) {
      code = initials + std::to_string(1 + random.below(9));
    } else if (kind < 93) {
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
    // The number is drawn, not taken from i, so room codes can repeat. Draws from 55 to 64 leave
    // the code empty.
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
    if (!random.chance(200)) {
      if (random.chance(50)) capacity = " ";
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
    const std::string letter(1, static_cast<char>('A' + random.below(8)));
    const std::string prefix = std::to_string(course) + level.code;
    const std::size_t kind = random.below(100);
    std::string code;
    if (kind < 75) {
      code = prefix + "-" + letter;
    } else if (kind < 80) {
      code = text::lowerAscii(prefix + "-" + letter);
    } else if (kind < 88) {
      code = prefix + (random.chance(500) ? "-DIVERSIFICACION" : "-CIENCIAS-TECNOLOGIA");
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
    out.attribute("idcurso", "C" + std::to_string(l * 10 + static_cast<std::size_t>(course)));
    out.raw("/>\n");
  }
  out.raw("  </grupos>\n");
}

std::string clock(int minutes) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
  return text;
}

std::size_t writeFranjas(Output& out, Random& random) {
  // 6 to 12 periods a day over five days, giving 30 to 60 slots.
  const int periods = 6 + static_cast<int>(random.below(7));  // 30 to 60 slots
  out.raw("  <franjashorarias>\n");
  for (int day = 1; day <= 5; ++day) {
    for (int period = 1; period <= periods; ++period) {
      // Period 1 starts at 08:30. Periods after the third start 30 minutes later, so period 4 runs
      // from 11:45 to 12:40.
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
  return static_cast<std::size_t>(5 * periods);
}

const char* hoursText(Random& random) {
  // About 95% whole numbers from 0 to 6. The rest are "1.5", "2.5", "0.5" and, 0.2% of the time,
  // "15".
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
  // Zero assignments are treated as one. The table counts below then fall to their floors: 24
  // materias, 8 teachers, 6 rooms and 6 groups.
  const std::size_t n = std::max<std::size_t>(plan.assignments, 1);
  Random random(plan.seed);
  DocumentFacts facts;
  const std::size_t materiaCount = std::max<std::size_t>(n / 20, 24);
  const std::size_t teacherCount = std::max<std::size_t>(n / 40, 8);
  const std::size_t roomCount = std::max<std::size_t>(n / 80, 6);
  const std::size_t groupCount = std::max<std::size_t>(n / 60, 6);

  const std::vector<Materia> materias = planMaterias(materiaCount, random, facts);

  Output out(file);
  out.raw("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
  out.raw("<!-- ");
  out.value("Exportación de PLADUNA: centro generado, " + std::to_string(n) + " asignaturas");
  out.raw(" -->\n<centro");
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
    // Real group ids are G1 upward. The "G0" form cannot match any of them.
    std::string group = "G" + std::to_string(1 + random.below(groupCount));
    if (random.chance(5)) {
      group = "G0" + std::to_string(i);  // a group the document does not have
      ++facts.assignmentsNoGroup;
    }
    // The materia index is drawn even when the id is replaced, so the number of draws stays fixed.
    std::size_t materia = random.below(materias.size());
    std::string subject = "M" + std::to_string(materia + 1);
    if (random.chance(5)) {
      subject = "M0" + std::to_string(i);  // a subject the document does not have
      ++facts.assignmentsOmitted;
    } else if (materias[materia].duplicate) {
      ++facts.assignmentsOmitted;
    }
    std::string teacher = "P" + std::to_string(1 + random.below(teacherCount));
    if (random.chance(10)) teacher.clear();
    // subject[1] is '0' only for the unknown form, since real ids start at M1.
    const bool omitted = subject[1] == '0' || materias[materia].duplicate;
    if (teacher.empty() && !omitted) ++facts.assignmentsNoTeacher;
    // An assignment that is omitted is removed from assignmentsNoGroup, so it is counted only
    // once, as omitted.
    if (omitted && group[1] == '0') --facts.assignmentsNoGroup;  // omitted: no notice for it
    out.raw("    <dasignatura");
    out.attribute("cgrupo", group);
    out.attribute("casig", subject);
    out.attribute("cprofe", teacher);
    out.attribute("conexion", random.chance(850) ? "" : std::to_string(1 + random.below(40)));
    out.attribute("nhoras", hoursText(random));
    out.raw("/>\n");
  }
  out.raw("  </asignaturas>\n</centro>\n");
  facts.bytes = out.close();

  // Duplicates are subtracted from the materias, and omitted assignments from the assignments;
  // activities stay in the ASIGNOMT count.
  facts.records = {materiaCount - facts.duplicateSubjects,
                   teacherCount,
                   roomCount,
                   groupCount,
                   slotCount,
                   n - facts.assignmentsOmitted};
  return facts;
}

namespace {

using testsupport::DbfLevel;

// The list is built once and shared by the header and every record. Values must follow its order:
// DIA, HORA, SESIONES, CODGRUPO, ASIG, TAREA, PROF, AULA. Character fields are ten wide and DIA
// one digit.
const std::vector<testsupport::FieldSpec>& solucFields() {
  static const std::vector<testsupport::FieldSpec> fields = {
      {"DIA", 'N', 1},   {"HORA", 'N', 2},   {"SESIONES", 'N', 2}, {"CODGRUPO", 'C', 10},
      {"ASIG", 'C', 10}, {"TAREA", 'C', 10}, {"PROF", 'C', 10},    {"AULA", 'C', 10}};
  return fields;
}

// The level 7 header as the timetabling program's engine writes it, last
// updated on 15 June 2026.
std::string solucHeader(std::size_t records) {
  // The record count is narrowed to 32 bits for the header.
  return testsupport::dbfHeader(
      {DbfLevel::Level7, solucFields(), static_cast<std::uint32_t>(records), {126, 6, 15}, {}});
}

// One planned SOLUC record.
struct Planned {
  std::uint32_t assignment;  // ASIGT record
  // Unique per record, so the sort below has no ties.
  std::uint32_t serial;      // order of planning, the last sort key
  std::uint32_t room;        // AULAT record, kNoRoom for none
  // An index into slots, held in 16 bits.
  std::uint16_t slot;        // DIASHORAST record
  std::uint8_t kind;         // see below
  std::uint8_t sessions;
};
// kind takes one of these; each planned record gets one through the thresholds in writeSoluc.
enum : std::uint8_t { kNormal, kZeroDay, kUnknownSubject, kDeleted, kGuardTask };
// All ones; real indices are below AULAT's record count.
constexpr std::uint32_t kNoRoom = 0xFFFFFFFFu;

}  // namespace

// The tables are opened in shared mode. entries may be null, in which case only the counts are
// gathered.
SolucFacts writeSoluc(const std::filesystem::path& directory, std::uint64_t seed,
                      std::vector<SolucEntry>* entries) {
  const dbf::Table asigt = dbf::Table::open(directory / "ASIGT.DBF", dbf::Access::Shared);
  const dbf::Table aulat = dbf::Table::open(directory / "AULAT.DBF", dbf::Access::Shared);
  const dbf::Table franjas = dbf::Table::open(directory / "DIASHORAST.DBF", dbf::Access::Shared);

  struct Slot {
    int day, hour;
  };
  std::vector<Slot> slots;
  const std::size_t dia = franjas.field("DIA");
  const std::size_t hora = franjas.field("HORA");
  // slots keeps DIA and HORA for each DIASHORAST record in record order; planned records refer to
  // them by index.
  for (std::size_t r = 0; r < franjas.recordCount(); ++r)
    slots.push_back({franjas.integer(r, dia), franjas.integer(r, hora)});
  // One slot, {1, 1}, stands in for an empty table, so below(slots.size()) is never called with
  // zero.
  if (slots.empty()) slots.push_back({1, 1});

  // Field indices are looked up once by name, before the loops.
  const std::size_t casig = asigt.field("CASIG"), cprof = asigt.field("CPROF"),
                    cgrup = asigt.field("CGRUP"), ctarea = asigt.field("CTAREA"),
                    horas = asigt.field("HORAS"), idasig = asigt.field("IDASIG"),
                    idgrup = asigt.field("IDGRUP"), idprof = asigt.field("IDPROF");
  const std::size_t abrev = aulat.field("ABREV"), idaula = aulat.field("IDAULA");

  // XOR with a fixed constant starts this stream apart from a Random built directly on the same
  // seed, such as the document's.
  Random random(seed ^ 0x50C0DBFULL);
  std::vector<Planned> planned;
  // Four records per assignment is only an estimate; the vector grows if more are needed.
  planned.reserve(asigt.recordCount() * 4);
  for (std::size_t a = 0; a < asigt.recordCount(); ++a) {
    const double hours = asigt.number(a, horas, '.');
    // Worked values: hours 2 give 3 records; 0 gives max(1, 0) = 1; 0.5 gives lround(0.75) = 1;
    // 2.5 gives 4; 15 gives lround(22.5) = 23, since halves round away from zero.
    const long wanted = std::max(1L, std::lround(hours * 1.5));
    for (long k = 0; k < wanted; ++k) {
      Planned p{};
      p.assignment = static_cast<std::uint32_t>(a);
      p.serial = static_cast<std::uint32_t>(planned.size());
      p.slot = static_cast<std::uint16_t>(random.below(slots.size()));
      // No room is used when AULAT is empty or 3% of the time. With no rooms, chance is not drawn,
      // so every later draw shifts.
      p.room = aulat.recordCount() == 0 || random.chance(30)
                   ? kNoRoom
                   : static_cast<std::uint32_t>(random.below(aulat.recordCount()));
      const std::size_t special = random.below(1000);
      // Draws 0–1 give a zero day, 2–3 an unknown subject, 4–6 a deleted record and 7–11 a guard
      // task; the rest are normal.
      p.kind = special < 2    ? kZeroDay
               : special < 4  ? kUnknownSubject
               : special < 7  ? kDeleted
               : special < 12 ? kGuardTask
                              : kNormal;
      // 10% of records take two sessions.
      p.sessions = random.chance(100) ? 2 : 1;
      planned.push_back(p);
    }
  }
  // Stored by day and hour, as the program leaves its solution.
  std::sort(planned.begin(), planned.end(), [](const Planned& x, const Planned& y) {
    // slot is a DIASHORAST record index, so the order follows that table's records. serial is
    // unique, so std::sort's lack of stability cannot change the output.
    return x.slot != y.slot ? x.slot < y.slot : x.serial < y.serial;
  });

  const std::filesystem::path file = directory / "SOLUC.DBF";
  std::FILE* stream = platform::openFile(file, "wb");
  if (stream == nullptr)
    throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  SolucFacts facts;
  facts.records = planned.size();
  // The header already counts planned.size() records, including the ones written as deleted.
  std::string block = solucHeader(planned.size());
  // New entries are appended after whatever the caller's vector already holds.
  if (entries != nullptr) entries->reserve(entries->size() + planned.size());
  // Closes the stream before throwing on a short write. facts.bytes counts only blocks fully
  // written.
  auto flush = [&] {
    if (std::fwrite(block.data(), 1, block.size(), stream) != block.size()) {
      std::fclose(stream);
      throw std::runtime_error("cannot write " + file.string());
    }
    facts.bytes += block.size();
    block.clear();
  };
  for (const Planned& p : planned) {
    const Slot slot = slots[p.slot];
    // A zero-day record keeps its slot's hour; only the day becomes 0.
    const int day = p.kind == kZeroDay ? 0 : slot.day;
    const std::string subjectCode = p.kind == kUnknownSubject
                                        ? "#" + std::to_string(p.serial % 1000000)
                                        : std::string(asigt.rawText(p.assignment, casig));
    const std::string_view room =
        p.room == kNoRoom ? std::string_view{} : aulat.rawText(p.room, abrev);
    const std::string_view group = asigt.rawText(p.assignment, cgrup);
    const std::string_view teacher = asigt.rawText(p.assignment, cprof);
    const std::string dayText = std::to_string(day);
    const std::string hourText = std::to_string(slot.hour);
    const std::string sessionsText = std::to_string(p.sessions);
    const std::string_view task =
        p.kind == kGuardTask ? std::string_view("GUAR") : asigt.rawText(p.assignment, ctarea);
    const std::array<std::string_view, 8> values = {dayText,     hourText, sessionsText, group,
                                                    subjectCode, task,     teacher,      room};
    testsupport::appendDbfRecord(block, DbfLevel::Level7, solucFields(), values,
                                 p.kind == kDeleted);
    // Flushed at 1 MiB, like the document.
    if (block.size() >= (std::size_t{1} << 20)) flush();

    SolucEntry entry;
    entry.deleted = p.kind == kDeleted;
    // A record gives an entry only when it is live, its day and hour are nonzero and its subject
    // is known. Hour 0 can come from DIASHORAST itself.
    entry.givesEntry = !entry.deleted && day != 0 && slot.hour != 0 && p.kind != kUnknownSubject;
    facts.deleted += entry.deleted ? 1 : 0;
    if (!entry.deleted) {
      // Zero days and unknown subjects are counted only among live records; a deleted record
      // counts only as deleted.
      facts.zeroDay += day == 0 ? 1 : 0;
      facts.unknownSubject += p.kind == kUnknownSubject ? 1 : 0;
    }
    facts.entries += entry.givesEntry ? 1 : 0;
    // All counts are complete before this point, so a null entries still yields full facts.
    if (entries == nullptr) continue;
    entry.day = day;
    entry.hour = slot.hour;
    // Ids are converted from CP1252. Group, teacher and room ids are set only when the record
    // carries that code.
    entry.subjectId = text::fromCp1252(asigt.rawText(p.assignment, idasig));
    if (!group.empty()) entry.groupId = text::fromCp1252(asigt.rawText(p.assignment, idgrup));
    if (!teacher.empty()) entry.teacherId = text::fromCp1252(asigt.rawText(p.assignment, idprof));
    if (!room.empty()) entry.roomId = text::fromCp1252(aulat.rawText(p.room, idaula));
    entries->push_back(std::move(entry));
  }
  // The DBF end-of-file marker goes into the last block before the final flush.
  block += testsupport::kDbfEndOfFile;
  flush();
  // A failing close throws only after every block has been written and counted in facts.bytes.
  if (std::fclose(stream) != 0) throw std::runtime_error("cannot write " + file.string());
  return facts;
}

}  // namespace thp::bench
