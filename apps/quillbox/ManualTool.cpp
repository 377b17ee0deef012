// Made at build time from the manual's source (quillbox.txt): the manual page, the help texts
// compiled into quillbox and the completion scripts for bash and zsh.
//   quillbox-manual SOURCE OUTDIR VERSION DATE BASH_TEMPLATE ZSH_TEMPLATE

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Manual.h"

namespace {

using namespace qb::app::manual;

// Binary mode keeps the bytes, carriage returns included, for both Parse and the embedded copy.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates any earlier output; a failed open or write shows as a failed flush.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Writes a C++ file holding the source as a raw string literal that Builtin parses once, on its
// first call; a ")qbmanual\"" in the source would end the literal early, so it throws.
std::string embedded(const std::string& source) {
  const std::string delimiter = "qbmanual";
  if (source.find(")" + delimiter + "\"") != std::string::npos)
    throw std::runtime_error("the source holds the raw string's delimiter");
  return "// Made from apps/quillbox/manual/quillbox.txt at build time.\n"
         "#include \"Manual.h\"\n\nnamespace qb::app::manual {\nnamespace {\n"
         "const char kSource[] = R\"" +
         delimiter + "(" + source + ")" + delimiter +
         "\";\n"
         "}  // namespace\n\n"
         "const Manual& Builtin() {\n  static const Manual manual = Parse(kSource);\n"
         "  return manual;\n}\n\n}  // namespace qb::app::manual\n";
}

std::string completion(const std::string& templatePath, const Manual& manual) {
  const std::string marker = "@QUILLBOX_COMPLETION_DATA@\n";
  std::string text = readFile(templatePath);
  const auto at = text.find(marker);
  if (at == std::string::npos) throw std::runtime_error(templatePath + " has no " + marker);
  // Only the first marker is replaced, its newline included; the data brings its own final
  // newline.
  return text.replace(at, marker.size(), CompletionData(manual));
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 for a wrong argument count, 1 for any failure below.
  if (argc != 7) {
    std::cerr << "usage: quillbox-manual SOURCE OUTDIR VERSION DATE BASH_TEMPLATE ZSH_TEMPLATE\n";
    return 2;
  }
  try {
    // The source is parsed before anything is written, so a faulty source writes nothing, while a
    // failed later write leaves the earlier files written.
    const std::string source = readFile(argv[1]);
    const Manual manual = Parse(source);
    const std::string out = argv[2];
    writeFile(out + "/ManualText.cpp", embedded(source));
    writeFile(out + "/quillbox.1", Roff(manual, argv[3], argv[4]));
    writeFile(out + "/quillbox.bash", completion(argv[5], manual));
    writeFile(out + "/_quillbox", completion(argv[6], manual));
  } catch (const std::exception& e) {
    std::cerr << "quillbox-manual: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
