#pragma once
// The frame of the HTML page around the index and the topics: the head with
// its style sheet, the filter box, and the script at the end.

#include <string_view>

namespace unitdocs {

class TextFile;

/// The document type, the head (title already escaped, the style sheet), the
/// start of the body and of the index, up to where its entries go.
void WritePageHead(TextFile& file, std::string_view title);
/// After the index entries: the end of the index, the start of the topics.
void WritePageMiddle(TextFile& file);
/// After the topics: the script and the end of the document.
void WritePageTail(TextFile& file);

}  // namespace unitdocs
