#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <string>

#include "matrixprint/Preview.h"
#include "matrixprint/Render.h"
#include "matrixprint/TRDprint.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

mp::TRDprint TwoPageJob() {
  mp::TRDprint job("RDprint1");
  job.TamanhoQteLinhas = 44;
  job.TamanhoQteColunas = 136;
  job.FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
  job.Open();
  job.EscreveTextoFormatado(3, 10, "CERTIFICADO SANITÁRIO", 64);
  job.EscreveTextoFormatado(10, 1, "1.234,500", 64);
  job.EscreveTextoFormatado(10, 130, "FIM", 64);
  job.EscreveTextoFormatado(40, 50, "Março", 16);
  job.SaltaPagina();
  job.EscreveTextoFormatado(50, 1, "ALÉM DA LINHA 44", 64);
  job.Close();
  return job;
}

TEST(Render, PdfCarriesEveryTextPageByPage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string pdf = dir.filePath("job.pdf").toStdString();
  const auto job = TwoPageJob();
  std::string error;
  ASSERT_TRUE(mp::WritePdf(job.Pages(), pdf, &error)) << error;
  const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
  const auto ff = text.find('\f');
  ASSERT_NE(ff, std::string::npos);
  const std::string page1 = text.substr(0, ff), page2 = text.substr(ff + 1);
  for (const char* t : {"CERTIFICADO SANITÁRIO", "1.234,500", "FIM", "Março"})
    EXPECT_NE(page1.find(t), std::string::npos) << t << "\n" << page1;
  EXPECT_NE(page2.find("ALÉM DA LINHA 44"), std::string::npos) << page2;
  EXPECT_EQ(Shell("pdfinfo '" + pdf + "' | grep -c '^Pages: *2$'"), "1\n");
}

TEST(Render, ColumnsFollowTheFixedPitch) {
  // Texts at columns 1 and 21 of a 10 cpi job start two inches apart.
  mp::TRDprint job;
  job.FonteTamanhoPadrao = mp::TFonteTamanho::S10cpp;
  job.Open();
  job.EscreveTexto(1, 1, "AAAA");
  job.EscreveTexto(1, 21, "BBBB");
  job.Close();
  QTemporaryDir dir;
  const std::string pdf = dir.filePath("pitch.pdf").toStdString();
  ASSERT_TRUE(mp::WritePdf(job.Pages(), pdf));
  const std::string bbox = Shell("pdftotext -bbox '" + pdf + "' -");
  auto xMin = [&](const std::string& word) {
    const auto at = bbox.find(">" + word + "<");
    if (at == std::string::npos) return -1.0;
    const auto tag = bbox.rfind("xMin=\"", at);
    return std::stod(bbox.substr(tag + 6));
  };
  const double a = xMin("AAAA"), b = xMin("BBBB");
  ASSERT_GE(a, 0) << bbox;
  ASSERT_GE(b, 0) << bbox;
  EXPECT_NEAR(a, mp::kMarginInches * 72, 1.0);
  EXPECT_NEAR(b - a, 2 * 72, 1.0);
}

TEST(Render, PreviewNavigatesThePages) {
  const auto job = TwoPageJob();
  mp::TPreviewDialog dialog(job.Pages());
  dialog.show();
  auto* label = dialog.findChild<QLabel*>("L_Pagina");
  auto* next = dialog.findChild<QPushButton*>("B_Proxima");
  auto* prior = dialog.findChild<QPushButton*>("B_Anterior");
  auto* last = dialog.findChild<QPushButton*>("B_Ultima");
  auto* first = dialog.findChild<QPushButton*>("B_Primeira");
  ASSERT_TRUE(label && next && prior && last && first);
  EXPECT_EQ(label->text(), "Página 1 de 2");
  EXPECT_FALSE(prior->isEnabled());
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(dialog.CurrentPage(), 1);
  EXPECT_EQ(label->text(), "Página 2 de 2");
  EXPECT_FALSE(next->isEnabled());
  EXPECT_FALSE(last->isEnabled());
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(dialog.CurrentPage(), 0);
  // The page paints without trouble (text drawn on white paper).
  const QImage image = dialog.grab().toImage();
  EXPECT_FALSE(image.isNull());
}

}  // namespace
