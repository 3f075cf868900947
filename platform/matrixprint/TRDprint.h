#pragma once
// TRDprint: the matrix-printer text job of the host's certificate windows.
//
// A job holds pages of texts placed at (line, column) positions of a pre-printed form. The host
// opens the job, the printing routines start pages and place texts, and the host closes it and
// then previews it, renders it to PDF (Render.h) or sends it as raw text to a printer.
//
// Settings and their ordinals:
//   TamanhoQteLPP        0 Seis (6 lines per inch), 1 Oito (8 lines per inch)
//   FonteTamanhoPadrao   0 S05cpp, 1 S10cpp, 2 S12cpp, 3 S17cpp, 4 S20cpp (characters per inch)
//   FonteEstiloPadrao    a set of style bits (below)
//
// Font flags (9 bits), two groups:
//   style  1 bold, 2 italic, 4 underline, 8 double strike (drawn as bold)
//   size   16 = 10 cpi, 32 = 12 cpi, 64 = 17 cpi, 128 = 20 cpi, 256 = 5 cpi (expanded); when
//          several size bits are set the lowest one is used.
// A text placed without any size bit gets the job's default font set added (the size bit of
// FonteTamanhoPadrao and FonteEstiloPadrao); the flags recorded with a text are the effective ones.
//
// Geometry of a page, decided here once for every output:
//   - Columns are counted in the pitch of the job's default font size; a text starts at its column
//     and its characters advance at the pitch of its own size.
//   - A line beyond TamanhoQteLinhas (up to 999) is placed on the same page at the line pitch:
//     the text grid grows downwards, the PDF page grows to hold it, raw output prints it before
//     the form feed.
//   - A text running past the last column is kept whole: the grid and raw lines grow to the right,
//     the PDF draws it past the form's width (the page grows to hold it).
//   - Overlapping texts: in the text grid and in raw output a later text's non-blank characters
//     replace an earlier one's cell by cell, and its blanks leave what is there (the head
//     overstrikes); PDF and preview draw every text in placement order, one over the other.
//   - A tab in a text is one blank in every output, and the other control characters (below 32
//     and 127) are dropped; the record keeps the text as placed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mp {

// The colour value that means "no colour": replaced by the job's font colour.
constexpr uint32_t clNone = 536870911;  // 0x1FFFFFFF
constexpr uint32_t clBlack = 0;

enum class TLinhasPorPolegada : int { Seis = 0, Oito = 1 };
enum class TFonteTamanho : int { S05cpp = 0, S10cpp = 1, S12cpp = 2, S17cpp = 3, S20cpp = 4 };

// Font flag bits.
enum : uint16_t {
  ffNegrito = 1,
  ffItalico = 2,
  ffSublinhado = 4,
  ffDuplaPassada = 8,
  ffNormal = 16,  // 10 cpi
  ffComp12 = 32,
  ffComp17 = 64,
  ffComp20 = 128,
  ffExpandido = 256,  // 5 cpi
};
constexpr uint16_t kStyleGroup = ffNegrito | ffItalico | ffSublinhado | ffDuplaPassada;
constexpr uint16_t kSizeGroup = ffNormal | ffComp12 | ffComp17 | ffComp20 | ffExpandido;
constexpr uint16_t kAllFlags = kStyleGroup | kSizeGroup;

// Characters per inch of a default size, of a set of flags (its size bit) and the size bit of a size.
double CharsPerInch(TFonteTamanho size);
double CharsPerInch(uint16_t flags);
uint16_t SizeBit(TFonteTamanho size);
double LinesPerInch(TLinhasPorPolegada lpp);

struct TextItem {
  int line = 0;
  int column = 0;
  std::string text;           // UTF-8, as placed
  uint16_t flags = 0;         // effective flags
  uint32_t colour = clBlack;  // TColor (0x00BBGGRR), clNone already replaced
};

// The job settings a page was printed with (taken when the page ends).
struct PageGeometry {
  int lines = 66;
  int columns = 80;
  TLinhasPorPolegada lpp = TLinhasPorPolegada::Seis;
  TFonteTamanho fontSize = TFonteTamanho::S10cpp;
};

struct Page {
  int number = 0;
  PageGeometry geometry;
  std::vector<TextItem> items;  // in placement order

  // The page as a character grid: one line per form line (at least geometry.lines), trailing
  // blanks removed, control characters dropped.
  std::vector<std::string> Grid() const;
  // The highest line that texts reach (0 on an empty page).
  int LastLine() const;
};

// The printable characters of a text, as Unicode code points (a tab as a blank, the other control
// characters dropped).
std::u32string PrintableText(const std::string& utf8);

class TRDprint {
 public:
  using PageEvent = std::function<void(TRDprint& sender, int page)>;
  using ErrorEvent = std::function<void(TRDprint& sender, const std::string& message)>;

  TRDprint() = default;
  explicit TRDprint(std::string name) : name_(std::move(name)) {}

  // Job settings. Written by the host and by some printing routines; read when a page ends.
  int TamanhoQteLinhas = 66;
  int TamanhoQteColunas = 80;
  TLinhasPorPolegada TamanhoQteLPP = TLinhasPorPolegada::Seis;
  TFonteTamanho FonteTamanhoPadrao = TFonteTamanho::S10cpp;
  uint16_t FonteEstiloPadrao = 0;
  uint32_t FonteCor = clBlack;
  std::string Titulo = "Relatório";  // document name of printer output

  // Page events: before the page number is raised (old number) and after it (new number).
  PageEvent OnBeforeNewPage;
  PageEvent OnNewPage;
  // When assigned, errors go here and no dialog is shown.
  ErrorEvent OnError;

  // The error dialog shown when no error event is assigned. The default shows a modal error box
  // with an OK button when a widget application runs, and writes to standard error otherwise.
  static void SetErrorDialog(std::function<void(const std::string& message)> dialog);

  const std::string& Name() const { return name_; }

  // Host side: Open starts a fresh job on page 1; Close ends it, keeping its pages.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  int PageNumber() const { return pageNumber_; }
  // The pages of the current or last job (the open page's geometry is the current settings).
  std::vector<Page> Pages() const;
  // Every page as a text grid, each preceded by a line "--- page N ---".
  std::string DumpText() const;
  // Every text as "page;line;column;flags;text", one a line.
  std::string DumpItems() const;

  // The three operations of the printing routines.
  // Ends the current page and starts the next; the new page number, -1 when no job is open.
  int SaltaPagina();
  // Places the text at (line, column) of the current page; true when accepted.
  bool EscreveTextoFormatado(int line, int column, const std::string& text, uint16_t flags,
                             uint32_t colour = clNone);
  bool EscreveTexto(int line, int column, const std::string& text, uint32_t colour = clNone);

  // Raw text of the job for a matrix printer: every page's grid lines ended by CR LF and a form
  // feed after each page, in Windows-1252 (characters it lacks become '?').
  std::string RawText() const;
  // Sends RawText as one raw document named Titulo to a printer or port name of the printer
  // configuration (printers/Printers.h); printers::Error when it does not get there.
  void PrintRaw(const std::string& printer) const;

 private:
  void Fail(const std::string& message, bool dialog);
  PageGeometry CurrentGeometry() const;

  std::string name_;
  bool open_ = false;
  int pageNumber_ = 0;
  std::vector<Page> pages_;
};

}  // namespace mp
