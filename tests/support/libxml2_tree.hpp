#pragma once

// A document as libxml2's tree parser reads it, node by node: what the tests
// on Windows compare against where elsewhere they start the build machine's
// Python parsers, which a Windows program cannot start. It shares libxml2
// with the tool but not the tool's own reading (SAX events, its limits).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "storage/platform.hpp"

namespace thp::testsupport {

struct TreeNode {
  char kind;  // 'E' element, 'C' comment, 'P' processing instruction
  int depth;
  std::string name;  // the comment's text for 'C'
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string value;  // a processing instruction's data
};

namespace detail {
inline std::string text(const xmlChar* value) {
  return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

inline void walk(xmlNodePtr node, int depth, std::vector<TreeNode>& out) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      TreeNode element{'E', depth, text(node->name), {}, {}};
      for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        element.attributes.emplace_back(text(a->name), text(value));
        xmlFree(value);
      }
      out.push_back(std::move(element));
      walk(node->children, depth + 1, out);
    } else if (node->type == XML_COMMENT_NODE) {
      out.push_back({'C', depth, text(node->content), {}, {}});
    } else if (node->type == XML_PI_NODE) {
      out.push_back({'P', depth, text(node->name), {}, text(node->content)});
    }
  }
}
}  // namespace detail

// Every element, comment and processing instruction in document order (those
// of the doctype left out); nothing when the file does not parse.
inline std::vector<TreeNode> readTree(const std::filesystem::path& file, bool* parsed = nullptr) {
  std::vector<TreeNode> nodes;
  xmlDocPtr doc =
      xmlReadFile(platform::displayPath(file).c_str(), nullptr,
                  XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (parsed != nullptr) *parsed = doc != nullptr;
  if (doc == nullptr) return nodes;
  detail::walk(doc->children, 0, nodes);
  xmlFreeDoc(doc);
  return nodes;
}

}  // namespace thp::testsupport
