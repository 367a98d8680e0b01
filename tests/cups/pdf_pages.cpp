/*
 * Turns a printed PDF back into lines of text, so that a test can compare it with the job it was
 * made from. pdf_read_pages builds a map from glyph numbers to characters out of the embedded
 * fonts, then has Ghostscript list every glyph with its position and puts each into a cell of a
 * character grid. text_job_pages cuts the plain job into pages trimmed in the same way, which
 * makes the two comparable. Whatever can fail returns false and leaves the reason in why.
 */
#include "cups/pdf_pages.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "cups/private_cups.h"
#include "support/test_support.h"

#ifndef GS_PROGRAM
#define GS_PROGRAM "/usr/bin/gs"
#endif
#ifndef PDFINFO_PROGRAM
#define PDFINFO_PROGRAM "/usr/bin/pdfinfo"
#endif

namespace {

// The bytes of a stream object, inflated when it is Flate-encoded. Finds the
// object through the cross-reference table, so that bytes inside other
// streams are never taken for it.
bool pdf_stream(const std::string& pdf, int number, std::string& data, std::string& why) {
    // The last startxref counts, since an updated PDF carries an older one further up.
    size_t start_xref = pdf.rfind("startxref");
    if (start_xref == std::string::npos) {
        why = "no startxref";
        return false;
    }
    size_t xref = std::strtoul(pdf.c_str() + start_xref + 9, nullptr, 10);
    // A PDF may keep its table in a compressed stream instead, which does not begin with this word
    // and is refused.
    if (pdf.compare(xref, 4, "xref") != 0) {
        why = "no classic cross-reference table";
        return false;
    }
    const char* p = pdf.c_str() + xref + 4;
    char* end;
    // The header gives the first object number and the count: "0 12" covers objects 0 to 11.
    long first = std::strtol(p, &end, 10);
    long count = std::strtol(end, &end, 10);
    if (number < first || number >= first + count) {
        why = "object " + std::to_string(number) + " not in the table";
        return false;
    }
    while (*end == ' ' || *end == '\r' || *end == '\n') ++end;
    // Entries are 20 bytes each: offset, generation, type, line end.
    size_t offset = std::strtoul(end + 20 * (number - first), nullptr, 10);
    size_t dict_end = pdf.find("stream", offset);
    if (dict_end == std::string::npos) {
        why = "object " + std::to_string(number) + " is no stream";
        return false;
    }
    std::string dict = pdf.substr(offset, dict_end - offset);
    // The space after the name matters: a font stream also has /Length1, which must not match.
    size_t len_at = dict.find("/Length ");
    if (len_at == std::string::npos) {
        why = "stream without /Length";
        return false;
    }
    char* after_len;
    size_t length = std::strtoul(dict.c_str() + len_at + 8, &after_len, 10);
    // In "/Length 12 0 R" the 12 is an object number and not a length; strtoul stops behind it and
    // leaves " 0 R".
    if (std::strncmp(after_len, " 0 R", 4) == 0) {
        why = "indirect stream length";
        return false;
    }
    size_t begin = dict_end + 6;
    // The line end after the keyword is CR LF or a single LF and does not belong to the data.
    if (pdf.compare(begin, 2, "\r\n") == 0) {
        begin += 2;
    } else {
        begin += 1;
    }
    std::string raw = pdf.substr(begin, length);
    if (dict.find("/FlateDecode") == std::string::npos) {
        data = raw;
        return true;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        why = "inflateInit";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    data.clear();
    int rc;
    // Each round empties up to 64 KB of output. Data cut short makes inflate return something
    // other than Z_OK once it can get no further, so the loop ends and the check below reports it.
    do {
        char out[65536];
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        data.append(out, sizeof out - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        why = "damaged Flate stream";
        return false;
    }
    return true;
}

// Font numbers are big-endian. The casts keep a byte of 0x80 or more from being sign-extended
// where char is signed. The caller must see to it that both bytes lie within the string.
unsigned be16(const std::string& s, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) << 8 |
                                 static_cast<unsigned char>(s[at + 1]));
}
unsigned long be32(const std::string& s, size_t at) {
    return static_cast<unsigned long>(be16(s, at)) << 16 | be16(s, at + 2);
}

// Glyph number to character for printable ASCII, from the font's Unicode
// cmap (format 4).
bool glyph_names(const std::string& font, std::map<unsigned, char>& names, std::string& why) {
    if (font.size() < 12) {
        why = "font too short";
        return false;
    }
    unsigned tables = be16(font, 4);
    size_t cmap = 0;
    for (unsigned t = 0; t < tables; ++t) {
        // The font begins with a 12-byte header, followed by table records of 16 bytes with the
        // table's offset at byte 8.
        size_t rec = 12 + 16 * t;
        if (rec + 16 > font.size()) break;
        if (font.compare(rec, 4, "cmap") == 0) cmap = be32(font, rec + 8);
    }
    if (cmap == 0 || cmap + 4 > font.size()) {
        why = "no cmap in the embedded font";
        return false;
    }
    size_t sub = 0;
    unsigned subtables = be16(font, cmap + 2);
    for (unsigned i = 0; i < subtables; ++i) {
        size_t rec = cmap + 4 + 8 * i;
        unsigned platform = be16(font, rec);
        unsigned encoding = be16(font, rec + 2);
        size_t at = cmap + be32(font, rec + 4);
        if (at + 2 > font.size() || be16(font, at) != 4) continue;
        // Platform 3 with encoding 1 is Windows Unicode, platform 0 is Unicode itself. If several
        // subtables fit, the last one is used.
        if ((platform == 3 && encoding == 1) || platform == 0) sub = at;
    }
    if (sub == 0) {
        why = "no Unicode cmap of format 4 in the embedded font";
        return false;
    }
    // The table stores twice the number of segments.
    unsigned segments = be16(font, sub + 6) / 2;
    size_t ends = sub + 14;
    // The extra 2 steps over a padding word behind the end codes: with 3 segments the start codes
    // begin at sub + 14 + 6 + 2.
    size_t starts = ends + 2 * segments + 2;
    size_t deltas = starts + 2 * segments;
    size_t ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > font.size()) {
        why = "cmap cut short";
        return false;
    }
    for (unsigned c = 0x20; c <= 0x7E; ++c) {
        for (unsigned s = 0; s < segments; ++s) {
            // Segments are sorted by end code, so the first one ending at or after c is the sole
            // candidate; if it starts beyond c, the font lacks the character.
            if (c > be16(font, ends + 2 * s)) continue;
            unsigned start = be16(font, starts + 2 * s);
            if (c < start) break;
            unsigned delta = be16(font, deltas + 2 * s);
            unsigned range = be16(font, ranges + 2 * s);
            unsigned glyph;
            if (range == 0) {
                // The sum wraps at 65536: 'A' is 65, and with a delta of 65507 it gives 65572,
                // which wraps to glyph 36.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts bytes from its own place in the array, so that place,
                // ranges + 2 * s, is part of the sum.
                size_t at = ranges + 2 * s + range + 2 * (c - start);
                if (at + 2 > font.size()) break;
                glyph = be16(font, at);
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            // Glyph 0 is the font's sign for a missing character and names nothing.
            if (glyph != 0) names[glyph] = static_cast<char>(c);
            break;
        }
    }
    return true;
}

// The glyph names of every embedded TrueType font; the filter's fonts must
// agree on them (it uses one font for plain text).
bool embedded_glyph_names(const std::string& pdf, std::map<unsigned, char>& names,
                          std::string& why) {
    // With a map of its own, the codes in the text would not be glyph numbers, and the names found
    // here would not fit them.
    if (pdf.find("/CIDToGIDMap") != std::string::npos &&
        pdf.find("/CIDToGIDMap /Identity") == std::string::npos) {
        why = "a CID font with its own CIDToGIDMap";
        return false;
    }
    bool found = false;
    for (size_t at = pdf.find("/FontFile2 "); at != std::string::npos;
         at = pdf.find("/FontFile2 ", at + 1)) {
        int number = std::atoi(pdf.c_str() + at + 11);
        std::string font;
        std::map<unsigned, char> these;
        if (!pdf_stream(pdf, number, font, why) || !glyph_names(font, these, why)) return false;
        for (const auto& [glyph, c] : these) {
            auto known = names.find(glyph);
            // The text is looked up later without knowing its font, so one glyph number must mean
            // the same character in all of them.
            if (known != names.end() && known->second != c) {
                why = "two embedded fonts name a glyph differently";
                return false;
            }
            names[glyph] = c;
        }
        found = true;
    }
    if (!found) why = "no embedded TrueType font";
    return found;
}

// The character code of a txtwrite c="..." attribute.
unsigned char_code(const std::string& c) {
    // The code is a glyph number, not a character: "&#x24;" gives 36, which the font's map then
    // turns into a letter.
    if (c.rfind("&#x", 0) == 0)
        return static_cast<unsigned>(std::strtoul(c.c_str() + 3, nullptr, 16));
    if (c == "&amp;") return '&';
    if (c == "&lt;") return '<';
    if (c == "&gt;") return '>';
    if (c == "&quot;") return '"';
    if (c == "&apos;") return '\'';
    return static_cast<unsigned char>(c[0]);
}

// Blanks at the end of a line and empty lines at the end of a page cannot be seen on paper, so
// they must not count as a difference.
void trim_page(PdfPage& page) {
    for (std::string& line : page) {
        size_t last = line.find_last_not_of(' ');
        line.erase(last == std::string::npos ? 0 : last + 1);
    }
    while (!page.empty() && page.back().empty()) page.pop_back();
}

}  // namespace

bool pdf_read_pages(const std::string& path, const PdfGrid& grid, std::vector<PdfPage>& pages,
                    std::string& why) {
    std::string pdf = read_file(path);
    std::map<unsigned, char> names;
    if (!embedded_glyph_names(pdf, names, why)) return false;
    int status;
    std::string chars =
        private_cups_output({GS_PROGRAM, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                             "-sDEVICE=txtwrite", "-dTextFormat=0", "-sOutputFile=-", path},
                            &status);
    if (status != 0) {
        why = "Ghostscript failed on " + path;
        return false;
    }
    pages.clear();
    std::istringstream in(chars);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("<page", 0) == 0) {
            // A page is opened by its tag and not by its first glyph, so a blank page is counted
            // too.
            pages.emplace_back();
            continue;
        }
        if (line.rfind("<char ", 0) != 0) continue;
        double x0, y0, x1, y1;
        size_t c_at = line.find(" c=\"");
        if (pages.empty() || c_at == std::string::npos ||
            std::sscanf(line.c_str(), "<char bbox=\"%lf %lf %lf %lf\"", &x0, &y0, &x1, &y1) != 4) {
            why = "unreadable text device line: " + line;
            return false;
        }
        std::string c = line.substr(c_at + 4, line.rfind('"') - c_at - 4);
        unsigned code = char_code(c);
        auto name = names.find(code);
        if (name == names.end()) {
            why = "glyph " + std::to_string(code) + " has no character in the font's cmap";
            return false;
        }
        // The column is rounded, as a glyph may start slightly beside its cell, while the row is
        // the line that holds the top of the box. With a grid of 18, 18, 7.2 and 12, x0 = 90 is
        // column 10, and y0 = 45 gives 2.25, hence row 2.
        long col = std::lround((x0 - grid.left) / grid.char_width);
        long row = static_cast<long>(std::floor((y0 - grid.top) / grid.line_height));
        if (col < 0 || row < 0) {
            why = "a glyph outside the text area: " + line;
            return false;
        }
        PdfPage& page = pages.back();
        // Pages and lines grow as glyphs need them, so the glyphs may come in any order.
        if (page.size() <= static_cast<size_t>(row)) page.resize(static_cast<size_t>(row) + 1);
        std::string& text_line = page[static_cast<size_t>(row)];
        if (text_line.size() <= static_cast<size_t>(col))
            text_line.resize(static_cast<size_t>(col) + 1, ' ');
        // A space marks an empty cell. Two visible glyphs in one cell mean that the columns have
        // collapsed, which overwriting would hide.
        if (text_line[static_cast<size_t>(col)] != ' ' && name->second != ' ') {
            why = "two glyphs in one cell: " + line;
            return false;
        }
        if (name->second != ' ') text_line[static_cast<size_t>(col)] = name->second;
    }
    for (PdfPage& page : pages) trim_page(page);
    return true;
}

std::vector<PdfPage> text_job_pages(const std::string& job) {
    std::vector<PdfPage> pages(1);
    std::string line;
    for (char c : job) {
        if (c == '\n') {
            pages.back().push_back(line);
            line.clear();
        } else if (c == '\f') {
            // A form feed ends the line as well as the page: "a\fb" gives one page with "a" and
            // one with "b".
            pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    pages.back().push_back(line);
    for (PdfPage& page : pages) trim_page(page);
    // A form feed at the very end starts a page that holds nothing, and it is dropped; an empty
    // page between others stays.
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

bool pdf_page_sizes(const std::string& path, std::vector<std::string>& sizes, std::string& why) {
    int status;
    std::string info =
        private_cups_output({PDFINFO_PROGRAM, "-f", "1", "-l", "100000", path}, &status);
    if (status != 0) {
        why = "pdfinfo failed on " + path;
        return false;
    }
    sizes.clear();
    // Stays at -1 when pdfinfo prints no total, which can match no number of sizes.
    int count = -1;
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        double w, h;
        int n;
        // A space in the format matches any run of blanks, so the padding of the page number does
        // no harm.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &w, &h) == 3) {
            char size[64];
            // %g drops needless zeros, so 612.00 by 792.00 becomes "612x792".
            std::snprintf(size, sizeof size, "%gx%g", w, h);
            sizes.push_back(size);
        }
        std::sscanf(line.c_str(), "Pages: %d", &count);
    }
    if (count != static_cast<int>(sizes.size())) {
        why = "pdfinfo counts " + std::to_string(count) + " pages but sizes " +
              std::to_string(sizes.size());
        return false;
    }
    return true;
}
