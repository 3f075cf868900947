#pragma once
// Titles of several banks for the slip tests, and decoding of rendered symbols with zbarimg.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/SysUtils.h"

namespace slipfix {

// Banks whose pack module has a name only: a stand-in module with a fixed barcode free field
// while the test runs, put back as the pack registers it (the name alone) afterwards.
class ModuloComCodigo {
 public:
  ModuloComCodigo(std::string codigo, std::string nome) : codigo_(std::move(codigo)), nome_(std::move(nome)) {
    RegistrarModuloBanco("TcbBanco" + codigo_, [n = nome_] {
      auto m = std::make_unique<TcbModuloBanco>();
      m->GetNomeBanco = nullptr;
      m->GetCampoLivreCodigoBarra = [](const TcbTitulo&) { return std::string("1234567123456789012345672"); };
      Nome() = n;
      m->GetNomeBanco = [] { return Nome(); };
      return m;
    });
  }
  ~ModuloComCodigo() {
    RegistrarModuloBanco("TcbBanco" + codigo_, [n = nome_] {
      auto m = std::make_unique<TcbModuloBanco>();
      Nome() = n;
      m->GetNomeBanco = [] { return Nome(); };
      return m;
    });
  }

 private:
  static std::string& Nome() {
    static std::string nome;
    return nome;
  }
  std::string codigo_, nome_;
};

inline std::unique_ptr<TcbTitulo> Titulo(const std::string& banco, const std::string& correspondente = "") {
  auto t = std::make_unique<TcbTitulo>();
  TcbCedente& c = t->Cedente();
  c.Nome = "Frigorífico Kolbrite Ltda";
  c.RazaoSocial = "Frigorífico Kolbrite Ltda";
  c.TipoInscricao = tiPessoaJuridica;
  c.NumeroCPFCGC = "11222333000181";
  c.CodigoCedente = "12345";
  c.CodigoConvenio = "1234567";
  c.ContaBancaria().Banco().SetCodigo(banco);
  c.ContaBancaria().CodigoAgencia = "0057";
  c.ContaBancaria().NumeroConta = "12345";
  c.ContaBancaria().DigitoConta = "7";
  c.ContaBancaria().BancoCorrespondente = correspondente;
  TcbPessoa& s = t->Sacado();
  s.Nome = "João da Silva";
  s.TipoInscricao = tiPessoaFisica;
  s.NumeroCPFCGC = "12345678909";
  s.Endereco().Rua = "Rua das Flores";
  s.Endereco().Numero = "10";
  s.Endereco().CEP = "01310-100";  // written the usual way; printed through the mask
  s.Endereco().Bairro = "Centro";
  s.Endereco().Cidade = "São Paulo";
  s.Endereco().Estado = "SP";
  // A portfolio of the bank's width (two digits at 001 and 237, the kind of collection at 021).
  t->Carteira = banco == "001" || banco == "237" ? "18" : banco == "021" ? "2" : "110";
  t->NossoNumero = "12345678";
  t->NumeroDocumento = "NF1001";
  t->DataDocumento = forms::EncodeDate(2025, 2, 10);
  t->DataVencimento = forms::EncodeDate(2025, 3, 10);
  t->ValorDocumento = Currency::FromCents(123456);
  t->SetInstrucoes({"Não receber após o vencimento"});
  return t;
}

// The texts zbarimg reads in the image ("QR-Code:...", "I2/5:..."), one a line.
inline std::string Decodificar(const QImage& image) {
  QTemporaryDir dir;
  const QString file = dir.filePath("img.png");
  image.save(file, "PNG");
  QProcess p;
  p.start("zbarimg", {"-q", "--raw", "-Sbinary", file});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

inline std::string DecodificarTipo(const QImage& image) {
  QTemporaryDir dir;
  const QString file = dir.filePath("img.png");
  image.save(file, "PNG");
  QProcess p;
  p.start("zbarimg", {"-q", file});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

}  // namespace slipfix
