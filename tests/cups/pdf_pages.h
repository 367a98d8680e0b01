// The text of a PDF that a text filter made from fixed-pitch text, read back
// page by page as lines of characters in their columns. The filter embeds
// its font without a Unicode map, so each glyph is placed by Ghostscript's
// text device and named through the cmap of the font embedded in the PDF.
#pragma once
#include <string>
#include <vector>

// Where the filter put the text: the top-left corner of the text area in
// points from the page's top-left, and the size of one character cell.
struct PdfGrid {
    double left;
    double top;
    double char_width;
    double line_height;
};

// One page: its lines, without trailing blanks and without the blank lines
// after the last text.
using PdfPage = std::vector<std::string>;

// Reads the pages of the PDF file at path. On false, why says what failed.
bool pdf_read_pages(const std::string& path, const PdfGrid& grid, std::vector<PdfPage>& pages,
                    std::string& why);

// The pages of a text job as a fixed-pitch filter lays them out: split at
// form feeds and line ends, trailing blanks and blank lines dropped, and a
// last page without text dropped.
std::vector<PdfPage> text_job_pages(const std::string& job);

// The sizes of the pages in points, "612x792" for each, from pdfinfo.
bool pdf_page_sizes(const std::string& path, std::vector<std::string>& sizes, std::string& why);
