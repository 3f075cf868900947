#include "matrixprint/TRDprint.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "forms/core/Encoding.h"
#include "printers/RawPrinter.h"

namespace mp {
namespace {

std::mutex g_dialogMutex;
std::function<void(const std::string&)> g_errorDialog;

void DefaultErrorDialog(const std::string& message) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox::critical(nullptr, QStringLiteral("Erro"), QString::fromStdString(message), QMessageBox::Ok);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

std::string PositionError(int line, int column) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Erro #09 - (POSIÇÃO INVÁLIDA) Linha %d, Coluna %d", line, column);
  return buf;
}

std::string ToUtf8(const std::u32string& s) {
  return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

}  // namespace

double CharsPerInch(TFonteTamanho size) {
  switch (size) {
    case TFonteTamanho::S05cpp:
      return 5;
    case TFonteTamanho::S10cpp:
      return 10;
    case TFonteTamanho::S12cpp:
      return 12;
    case TFonteTamanho::S17cpp:
      return 17;
    case TFonteTamanho::S20cpp:
      return 20;
  }
  return 10;
}

uint16_t SizeBit(TFonteTamanho size) {
  switch (size) {
    case TFonteTamanho::S05cpp:
      return ffExpandido;
    case TFonteTamanho::S10cpp:
      return ffNormal;
    case TFonteTamanho::S12cpp:
      return ffComp12;
    case TFonteTamanho::S17cpp:
      return ffComp17;
    case TFonteTamanho::S20cpp:
      return ffComp20;
  }
  return ffNormal;
}

double CharsPerInch(uint16_t flags) {
  if (flags & ffNormal) return 10;
  if (flags & ffComp12) return 12;
  if (flags & ffComp17) return 17;
  if (flags & ffComp20) return 20;
  if (flags & ffExpandido) return 5;
  return 10;
}

double LinesPerInch(TLinhasPorPolegada lpp) {
  return lpp == TLinhasPorPolegada::Oito ? 8 : 6;
}

std::u32string PrintableText(const std::string& utf8) {
  std::u32string out = QString::fromStdString(utf8).toStdU32String();
  // A tab is a blank on the form: the words it separates stay apart.
  std::replace(out.begin(), out.end(), U'\t', U' ');
  std::erase_if(out, [](char32_t c) { return c < 32 || c == 127; });
  return out;
}

int Page::LastLine() const {
  int last = 0;
  for (const auto& item : items) last = std::max(last, item.line);
  return last;
}

std::vector<std::string> Page::Grid() const {
  const int lineCount = std::max(geometry.lines, LastLine());
  std::vector<std::u32string> cells(static_cast<size_t>(std::max(lineCount, 0)));
  for (const auto& item : items) {
    const std::u32string text = PrintableText(item.text);
    auto& row = cells[static_cast<size_t>(item.line - 1)];
    const size_t start = static_cast<size_t>(item.column - 1);
    if (row.size() < start + text.size()) row.resize(start + text.size(), U' ');
    // Overstrike, as the printer's head does: a later text's blanks leave what is already on
    // the line, its other characters replace it.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != U' ') row[start + i] = text[i];
  }
  std::vector<std::string> out;
  out.reserve(cells.size());
  for (auto& row : cells) {
    while (!row.empty() && row.back() == U' ') row.pop_back();
    out.push_back(ToUtf8(row));
  }
  return out;
}

void TRDprint::SetErrorDialog(std::function<void(const std::string&)> dialog) {
  std::lock_guard lock(g_dialogMutex);
  g_errorDialog = std::move(dialog);
}

void TRDprint::Fail(const std::string& message, bool dialog) {
  if (OnError) {
    OnError(*this, message);
    return;
  }
  if (!dialog) return;
  std::function<void(const std::string&)> show;
  {
    std::lock_guard lock(g_dialogMutex);
    show = g_errorDialog;
  }
  if (show)
    show(message);
  else
    DefaultErrorDialog(message);
}

PageGeometry TRDprint::CurrentGeometry() const {
  return PageGeometry{TamanhoQteLinhas, TamanhoQteColunas, TamanhoQteLPP, FonteTamanhoPadrao};
}

void TRDprint::Open() {
  pages_.clear();
  pages_.push_back(Page{1, CurrentGeometry(), {}});
  pageNumber_ = 1;
  open_ = true;
}

void TRDprint::Close() {
  if (!open_) return;
  pages_.back().geometry = CurrentGeometry();
  open_ = false;
}

std::vector<Page> TRDprint::Pages() const {
  std::vector<Page> pages = pages_;
  if (open_ && !pages.empty()) pages.back().geometry = CurrentGeometry();
  return pages;
}

int TRDprint::SaltaPagina() {
  if (!open_) {
    Fail("Erro #04 - (NOVA PÁGINA) Relatório não foi aberto...", true);
    return -1;
  }
  if (OnBeforeNewPage) OnBeforeNewPage(*this, pageNumber_);
  pages_.back().geometry = CurrentGeometry();
  ++pageNumber_;
  pages_.push_back(Page{pageNumber_, CurrentGeometry(), {}});
  if (OnNewPage) OnNewPage(*this, pageNumber_);
  return pageNumber_;
}

bool TRDprint::EscreveTextoFormatado(int line, int column, const std::string& text, uint16_t flags,
                                     uint32_t colour) {
  if (line > 999 || column > 999 || line < 1 || column < 1 || column > TamanhoQteColunas) {
    Fail(PositionError(line, column), false);
    return false;
  }
  flags &= kAllFlags;
  if ((flags & kSizeGroup) == 0) flags |= SizeBit(FonteTamanhoPadrao) | (FonteEstiloPadrao & kStyleGroup);
  if (!open_) {
    Fail("Erro #06 - (IMP/IMPF) Relatório não foi aberto...", true);
    return false;
  }
  if (!text.empty())
    pages_.back().items.push_back(TextItem{line, column, text, flags, colour == clNone ? FonteCor : colour});
  return true;
}

bool TRDprint::EscreveTexto(int line, int column, const std::string& text, uint32_t colour) {
  return EscreveTextoFormatado(line, column, text, 0, colour);
}

std::string TRDprint::DumpText() const {
  std::string out;
  for (const auto& page : Pages()) {
    out += "--- page " + std::to_string(page.number) + " ---\n";
    for (const auto& row : page.Grid()) out += row + "\n";
  }
  return out;
}

std::string TRDprint::DumpItems() const {
  std::string out;
  for (const auto& page : pages_)
    for (const auto& item : page.items)
      out += std::to_string(page.number) + ";" + std::to_string(item.line) + ";" +
             std::to_string(item.column) + ";" + std::to_string(item.flags) + ";" + item.text + "\n";
  return out;
}

std::string TRDprint::RawText() const {
  std::string utf8;
  for (const auto& page : Pages()) {
    for (const auto& row : page.Grid()) utf8 += row + "\r\n";
    utf8 += '\f';
  }
  return forms::ToWin1252(utf8);
}

void TRDprint::PrintRaw(const std::string& printer) const {
  printers::SendRaw(printer, RawText(), Titulo);
}

}  // namespace mp
