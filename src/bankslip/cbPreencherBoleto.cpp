// Filling the slip layouts: the working texts, the bank module's slip texts, the instruction
// lines, the band headers and every field, band by band in print order.
#include "bankslip/cbPreencherBoleto.h"

#include <QPainter>
#include <QString>
#include <algorithm>

#include "bankslip/cbLogosBanco.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/SysUtils.h"
#include "pix/QrCode.h"

using report::Image;
using report::Label;
using report::Memo;

namespace {

using V = TVarianteBoleto;

std::string Up(const std::string& s) {
  return QString::fromStdString(s).toUpper().toStdString();
}
std::string Dt(forms::TDateTime d) {
  return d != 0 ? forms::FormatDateTime("dd/mm/yyyy", d) : "";
}
std::string Money(Currency c) {
  return forms::FormatFloat("#,##0.00", c.ToDouble());
}
std::string MoneyIf(Currency c) {
  return c > Currency() ? Money(c) : "";
}
std::string RS(Currency c) {
  return "R$ " + Money(c);
}

const char* const kCpf = "!000\\.000\\.000\\-00;0; ";
const char* const kCnpj = "!00\\.000\\.000\\/0000\\-00;0; ";
const char* const kCep = "00000-000;0; ";

std::string Inscricao(const TcbPessoa& p) {
  switch (p.TipoInscricao) {
    case tiPessoaFisica:
      return "CPF: " + AplicarMascara(kCpf, p.NumeroCPFCGC);
    case tiPessoaJuridica:
      return "CNPJ: " + AplicarMascara(kCnpj, p.NumeroCPFCGC);
    case tiOutro:
      break;
  }
  return p.NumeroCPFCGC;
}

// Empty, or nothing but zeros and separators.
bool NossoNumeroVazio(const std::string& n) {
  bool digit = false;
  for (char c : n) {
    if (c == '0') continue;
    if (c == '-' || c == '.' || c == ' ' || c == '/') continue;
    digit = true;
  }
  return !digit;
}

struct Textos {
  std::string agencia, nosso, carteira, especie, usoBanco, cip;
  std::vector<std::string> instrucoes;
};

std::string Codigo(const TcbTitulo& t) {
  return t.Cedente().ContaBancaria().Banco().Codigo();
}

Textos CalcularTextos(TcbTitulo& t, V v) {
  const TcbContaBancaria& conta = t.Cedente().ContaBancaria();
  const std::string code = Codigo(t);
  Textos x;
  if (v == V::SemRegistro399 || (v == V::Geral && code == "399"))
    x.agencia = t.Cedente().CodigoCedente;
  else
    x.agencia = conta.CodigoAgencia + "/" + t.Cedente().CodigoCedente;
  // A nosso número with letters or a dash is valid for some banks: refuse only empty or zeros.
  if (NossoNumeroVazio(t.NossoNumero))
    throw forms::Exception("Nosso Número em branco ou Inválido (" + t.NossoNumero + ")!");
  x.nosso = t.NossoNumero;
  if (v != V::SemRegistro399 && conta.ImprimirDigitoBoleto == 1) x.nosso += "-" + t.DigitoNossoNumero();
  x.carteira = t.Carteira;
  x.cip = conta.CIP;
  if (auto modulo = ProcurarModuloBanco(CodigoBanco3(code)); modulo && modulo->FormatarBoleto)
    modulo->FormatarBoleto(t, x.agencia, x.nosso, x.carteira, x.especie, x.usoBanco);

  auto& lines = x.instrucoes;
  const bool b329 = v == V::Geral && code == "329";
  if (b329) lines.insert(lines.end(), t.Instrucoes().begin(), t.Instrucoes().end());
  if (t.GeraObsevacaoPadraoVariaveis == 1) {
    if (t.DataProtesto != 0) lines.push_back("Protestar em " + Dt(t.DataProtesto));
    if (t.ValorAbatimento != Currency())
      lines.push_back("Conceder abatimento de " + RS(t.ValorAbatimento) + " para pagamento até " +
                      Dt(t.DataAbatimento != 0 ? t.DataAbatimento : t.DataVencimento));
    if (t.ValorDesconto != Currency()) {
      if (t.DataDesconto != 0)
        lines.push_back("Conceder desconto de " + RS(t.ValorDesconto) + " para pagamento até " +
                        Dt(t.DataDesconto));
      else
        lines.push_back("Conceder desconto de " + RS(t.ValorDesconto));
    }
    if (t.ValorMoraJuros != Currency()) {
      if (t.DataMoraJuros != 0)
        lines.push_back("Cobrar juros de " + RS(t.ValorMoraJuros) +
                        " por dia de atraso para pagamento a partir de " + Dt(t.DataMoraJuros));
      else
        lines.push_back("Cobrar juros de " + RS(t.ValorMoraJuros) + " por dia de atraso");
    }
  }
  if (!b329) lines.insert(lines.end(), t.Instrucoes().begin(), t.Instrucoes().end());
  if (conta.BancoCorrespondente == "320" && v != V::Banestes021) {
    const TcbCedente& c = t.Cedente();
    const TcbEndereco& e = c.Endereco();
    if (v != V::SemRegistro399)
      lines.push_back("Titulo cedido fiduciariamente, não pagar diretamente a " + c.RazaoSocial);
    lines.push_back(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
    lines.push_back(e.Rua + ", " + e.Numero + " - " + e.CEP.str() + " " + e.Bairro + " " + e.Cidade + " " +
                    e.Estado.str());
  }
  return x;
}

const char* const kNomesLabel[] = {"txtNomeBancoEntrega", "txtNomeBanco", "txtNomeBanco2", "txtNomeBanco3"};
const char* const kCodigoLabel[] = {"txtCodigoBancoEntrega", "txtCodigoBanco", "txtCodigoBanco2",
                                    "txtCodigoBanco3"};
const char* const kLocalLbl[] = {"lblLocalPagamentoEntrega", "lblLocalPagamento", "lblLocalPagamento2",
                                 "lblLocalPagamento3"};
const char* const kLocalTxt[] = {"txtLocalPagamentoEntrega", "txtLocalPagamento", "txtLocalPagamento2",
                                 "txtLocalPagamento3"};

bool Em(const std::string& code, std::initializer_list<const char*> codes) {
  return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

// Empties the named logos of a band and restores the one given (may be "").
void Logos(TLayoutBoleto& l, const std::vector<std::string>& names, const std::string& restore, bool front) {
  std::vector<QImage> saved;
  for (const std::string& n : names) {
    Image& img = l.Img(n);
    saved.push_back(img.Picture);
    img.Picture = QImage();
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == restore) {
      Image& img = l.Img(names[i]);
      img.Picture = saved[i];
      if (front) img.Owner()->BringToFront(img);
    }
}

std::string Cor(const TcbTitulo& t) {
  return t.Cedente().ContaBancaria().BancoCorrespondente;
}

}  // namespace

void PreencherCabecalho(const TcbTitulo& t, TLayoutBoleto& l, int f) {
  const std::string code = Codigo(t);
  const std::string nome = t.Cedente().ContaBancaria().Banco().Nome();
  const std::string digitoPadrao = code + "-" + t.Cedente().ContaBancaria().Banco().Digito();
  Label& codigo = l.L(kCodigoLabel[f]);
  Label& local = l.L(kLocalTxt[f]);
  Label& caption = l.L(kLocalLbl[f]);
  switch (l.Variante()) {
    case V::Geral: {
      Label& nomeLbl = l.L(kNomesLabel[f]);
      nomeLbl.Caption = nome;
      std::vector<std::string> names;
      for (const TLogoBanco& logo : LogosBanco())
        if (*logo.imagens[f]) names.push_back(logo.imagens[f]);
      const TLogoBanco* logo = LogoDoBanco(code);
      const std::string own = logo ? logo->imagens[f] : "";
      if (Em(code, {"399", "356"})) {
        Logos(l, names, own, false);
      } else if (Em(code, {"748", "341", "653", "033", "246", "756", "212", "643", "329", "604", "457", "094",
                           "274", "133", "336", "208", "637", "707", "224"})) {
        // 707 and 224 have no logo on the delivery receipt: that band shows no bank name either.
        Logos(l, names, own, true);
        nomeLbl.Caption.clear();
      } else {
        Logos(l, names, "", false);
        if (code == "594") {
          nomeLbl.Caption = "ASA";
          nomeLbl.Owner()->BringToFront(nomeLbl);
          nomeLbl.Font.Size = 19;
          nomeLbl.Top = f == 1 ? 4 : f == 2 ? 1 : 5;
        } else {
          nomeLbl.Font.Size = code == "004" ? 8 : 10;
        }
      }
      const std::string cor = Cor(t);
      if (code == "237" && cor == "229")
        codigo.Caption = "237-2";
      else if (code == "094")
        codigo.Caption = f == 0 ? "094-9" : "094-1";
      else if (code == "748")
        codigo.Caption = "748-X";
      else if (code == "237" && cor == "707")
        codigo.Caption = "237-4";
      else if (code == "329")
        codigo.Caption = "329-8";
      else if (code == "208")
        codigo.Caption = "208-1";
      else
        codigo.Caption = digitoPadrao;
      if (code == "341")
        caption.Caption = "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
      else if (code == "399")
        caption.Caption = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
      else if (code == "409")
        caption.Caption = "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
      else if (Em(code, {"001", "329"}) || (code == "237" && (cor == "229" || cor == "707")))
        caption.Caption = "Local de Pagamento";
      else  // from the bank's name: the label may have been cleared for the logo
        caption.Caption = "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nome + ")";
      if (f > 0) local.Font.Size = code == "001" ? 7 : 8;
      local.Caption = code == "409" ? t.LocalPagamento : Up(t.LocalPagamento);
      return;
    }
    case V::Caixa104: {
      l.L(kNomesLabel[f]).Caption = nome;
      static const char* const logos[] = {"imgNomeBancoEntrega", "imgNomeBanco", "", "imgNomeBanco3"};
      if (*logos[f]) Logos(l, {logos[f]}, logos[f], false);
      l.L(kNomesLabel[f]).Caption.clear();
      codigo.Caption = digitoPadrao;
      caption.Caption = "Local de Pagamento";
      local.Caption = Up(t.LocalPagamento);
      return;
    }
    case V::Banestes021: {
      static const char* const logos[] = {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1",
                                          "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"};
      Logos(l, {logos[f]}, logos[f], false);
      codigo.Caption = digitoPadrao;
      local.Caption = Up(t.LocalPagamento);
      if (f > 0) local.Font.Size = 8;
      return;
    }
    case V::SemRegistro399: {
      l.L(kNomesLabel[f]).Caption = nome;
      static const char* const l399[] = {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2",
                                         "imgNomeBanco03"};
      static const char* const l356[] = {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2",
                                         "imgNomeBancoReal3"};
      Logos(l, {l399[f], l356[f]}, l399[f], false);
      codigo.Caption = "399-" + t.Cedente().ContaBancaria().Banco().Digito();
      caption.Caption = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
      local.Caption = Up(t.LocalPagamento);
      return;
    }
  }
}

QImage ImagemQrCode(const std::string& texto, int modulo) {
  int n = 0;
  std::vector<unsigned char> modulos;
  if (!pix::EncodeQrCode(texto, n, modulos))
    throw forms::Exception("Não foi possível gerar o QR Code do PIX");
  const int quiet = 4, size = (n + 2 * quiet) * modulo;
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (modulos[y * n + x])
          p.fillRect((x + quiet) * modulo, (y + quiet) * modulo, modulo, modulo, Qt::black);
  }
  return img;
}

namespace {

void Preencher(TcbTitulo& t, TLayoutBoleto& l) {
  const V v = l.Variante();
  const bool geral = v == V::Geral, semReg = v == V::SemRegistro399, b021 = v == V::Banestes021,
             b104 = v == V::Caixa104;
  Textos x = CalcularTextos(t, v);
  // One barcode for the whole fill: reading it also sets the title's ASBACE key, which bank
  // 021's slip shows on every band before the compensation slip.
  const std::unique_ptr<TcbCobCodBar> cb = t.CodigoBarra();
  const std::string linhaDigitavel = cb->LinhaDigitavel();
  const TcbCedente& ced = t.Cedente();
  const TcbContaBancaria& conta = ced.ContaBancaria();
  const TcbPessoa& sac = t.Sacado();
  const TcbPessoa& aval = t.SacadoAvalista();
  const std::string code = Codigo(t);
  const std::string cor = conta.BancoCorrespondente;
  const std::string nomeBanco = conta.Banco().Nome();
  l.Title = semReg ? "Cobrança - " + t.NumeroDocumento + " - " + nomeBanco + " - Sacado: " + sac.Nome
                   : " Cobrança - " + t.NumeroDocumento + "  " + nomeBanco + " - Sacado: " + sac.Nome;
  const std::string moeda = (semReg || (geral && code == "399")) ? "REAL" : "R$";
  const std::string hoje = Dt(forms::Date());
  const bool qr = geral && t.EmissaoQrCode().Gerar == 1 && !t.QRCodePix().QrCode.empty();
  const QImage qrImage = qr ? ImagemQrCode(t.QRCodePix().QrCode) : QImage();

  // Delivery receipt.
  if (t.ImprimeComprovanteEntrega == aNao) {
    l.QRBandComprovanteEntrega.Enabled = false;
  } else {
    l.QRBandComprovanteEntrega.Enabled = true;
    PreencherCabecalho(t, l, 0);
    l.L("txtDataVencimentoEntrega").Caption = Dt(t.DataVencimento);
    std::string nome = Up(ced.Nome);
    if (cor == "707" && !b021) nome += " / BANCO DAYCOVAL S.A";
    l.L("txtNomeCedenteEntrega").Caption = nome;
    l.L("txtAgenciaCodigoCedenteEntrega").Caption = x.agencia;
    l.L("txtNumeroDocumentoEntrega").Caption = t.NumeroDocumento;
    l.L("txtDataProcessamentoEntrega").Caption = hoje;
    l.L("txtNossoNumeroEntrega").Caption = x.nosso;
    l.L("txtEspecieMoedaEntrega").Caption = moeda;
    l.L("txtValorDocumentoEntrega").Caption = Money(t.ValorDocumento);
    l.L("txtSacadoNomeEntrega").Caption = Up(sac.Nome);
  }

  for (int f = 1; f <= 3; ++f) {
    auto N = [&](const std::string& base) { return NomeCampoBoleto(base, f); };
    auto S = [&](const std::string& base, const std::string& text) { l.L(N(base)).Caption = text; };
    if (f == 2) {
      if (t.ImprimeFichaRegistro == tNao) {
        l.QRFichaRegistro.Enabled = false;
        continue;
      }
      l.QRFichaRegistro.Enabled = true;
    }
    PreencherCabecalho(t, l, f);
    Memo& memo = l.M(N("txtInstrucoes"));
    if (geral) {
      Image& img = l.Img(f == 1 ? "ImgQRCode" : f == 2 ? "ImgQRCode2" : "ImgQRCode3");
      img.Picture = qrImage;
      img.Visible = qr;
      memo.Width = qr ? 368 : 502;
      memo.Font.Size = qr ? 6 : 7;
    }
    S("txtDataVencimento", Dt(t.DataVencimento));
    // Beneficiary name.
    std::string nome = Up(ced.Nome);
    if (b021 && f != 2) {
    } else if (cor == "707") {
      nome += " / BANCO DAYCOVAL S.A";
    } else if ((semReg || cor == "637") && !ced.NumeroCPFCGC.empty()) {
      nome += "      CNPJ: " + ced.NumeroCPFCGC;
    }
    S("txtNomeCedente", nome);
    // Beneficiary address.
    if (!semReg) {
      static const int withAddr[3][3] = {{61, 74, 63}, {59, 72, 61}, {63, 76, 65}};
      static const int without[3][3] = {{71, 74, 61}, {68, 72, 59}, {72, 76, 61}};
      Label& nomeLbl = l.L(N("txtNomeCedente"));
      Label& end = l.L(N("txtEnderecoCedente"));
      Label& cap = l.L(N("lblNomeCedente"));
      const bool has = !ced.EnderecoCedente.empty() && !(b021 && f == 3);
      const int* p = has ? withAddr[f - 1] : without[f - 1];
      if (has) {
        end.Caption = ced.EnderecoCedente;
        end.Visible = true;
        nomeLbl.Left = 48;
      } else {
        end.Caption.clear();
        end.Visible = false;
        end.Owner()->SendToBack(end);
        nomeLbl.Left = 8;
      }
      nomeLbl.Top = p[0];
      end.Top = p[1];
      cap.Top = p[2];
    }
    S("txtAgenciaCodigoCedente", x.agencia);
    if (f == 1 && !b104 && !semReg) {
      report::Band& b = l.QRSubDetail1;
      Label& linha = l.L("txtLinhaDigitavel");
      Label& recSac = l.L("lblReciboSacado");
      if (ced.LinhaDigitavelRecibPagador == "1") {
        linha.Caption = linhaDigitavel;
        b.BringToFront(linha);
        linha.Visible = true;
        recSac.Visible = false;
        b.SendToBack(recSac);
        if (l.Has("lblReciboPagador")) {
          l.L("lblReciboPagador").Visible = true;
          l.L("lblReciboPagador").Caption = "Recibo Pagador";
        }
      } else {
        linha.Caption.clear();
        linha.Visible = false;
        b.SendToBack(linha);
        recSac.Visible = true;
        b.BringToFront(recSac);
        if (l.Has("lblReciboPagador")) {
          l.L("lblReciboPagador").Visible = false;
          l.L("lblReciboPagador").Caption.clear();
        }
      }
    }
    if (f == 1 && b104) l.L("txtLinhaDigitavel4").Caption = linhaDigitavel;
    const bool sacAval = conta.BoletoResponsabilidade == "S";
    if (b104)
      S("lblInstrucoes", sacAval ? (f == 2 ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                                           : "Instruções (Texto de Responsabilidade do Sacador/Avalista)")
                                 : "Instruções (Texto de Responsabilidade do Beneficiário)");
    else
      S("lblInstrucoes", sacAval ? "Instruções (Todas as informações deste bloqueto são de exclusiva "
                                   "responsabilidade do Sacador/Avalista.)"
                                 : "Instruções (Todas as informações deste bloqueto são de exclusiva "
                                   "responsabilidade do beneficiário.)");
    S("txtDataDocumento", Dt(t.DataDocumento));
    S("txtNumeroDocumento", t.NumeroDocumento);
    if (geral || b021) S("txtCIP", x.cip);
    S("txtEspecieDocumento", semReg ? "" : (geral && code == "399") ? "PD" : x.especie);
    S("txtAceite", semReg ? "" : t.AceiteDocumento == adNao ? "N" : "S");
    S("txtDataProcessamento", semReg ? "" : hoje);
    S("txtNossoNumero", x.nosso);
    S("txtUsoBanco", x.usoBanco);
    S("txtEspecieMoeda", moeda);
    S("txtQuantidadeMoeda", "");
    S("txtValorMoeda", "");
    S("txtValorDocumento", Money(t.ValorDocumento));
    memo.Lines = x.instrucoes;
    if (geral && code == "341" && t.CobrancaRegistrada == 0) {
      S("txtCarteira", "");
      S("txtValorDescontoAbatimento", "");
      S("txtValorCobrado", "");
      S("txtValorMoraMultaB", "");
      S("lblOutrasDeducoes", "");
      S("lblOutrosAcrescimos", "");
    } else {
      S("txtCarteira", geral && code == "033" && x.carteira == "101" ? "RCR" : x.carteira);
      S("txtValorDescontoAbatimento", MoneyIf(t.DescontoAbatimento));
      S("txtValorCobrado", MoneyIf(t.ValorCobrado));
      S("txtValorMoraMultaB", MoneyIf(t.ValorOutrosCreditos));
    }
    S("txtValorDescontoAbatimentoB", "");
    S("txtValorMoraMulta", "");
    S("txtSacadoNome", Up(sac.Nome));
    S("txtSacadoCPFCGC", Inscricao(sac));
    S("txtSacadoRuaNumeroComplemento",
      Up(sac.Endereco().Rua + ", " + sac.Endereco().Numero + "   " + sac.Endereco().Complemento));
    const TcbEndereco& e = sac.Endereco();
    S("txtSacadoCEPBairroCidadeEstado", Up(AplicarMascara(kCep, e.CEP.str()) + "    " + e.Bairro + "    " +
                                           e.Cidade + "    " + e.Estado.str()));
    S("txtCodigoBaixa", semReg || (geral && code == "399" && t.CobrancaRegistrada == 0) ? "" : x.nosso);
    if (f != 2) {
      if (!aval.Nome.empty()) {
        S("txtSacadoAvalistaNome", Up(aval.Nome));
        // The guarantor's mask follows its kind, as the payer's does.
        S("txtSacadoAvalistaCPFCGC", Inscricao(aval));
      } else {
        S("txtSacadoAvalistaNome", "");
        S("txtSacadoAvalistaCPFCGC", "");
        S("lblSacadoAvalista", "");
      }
    }
    if (b021) l.L("txtChaveASBACE" + std::to_string(f)).Caption = "CHAVE ASBACE: " + t.ChaveASBACE;
    if (semReg) {
      l.L(f == 1 ? "txtParcela" : "txtParcela" + std::to_string(f)).Caption = t.Parcela;
      if (f == 1) {
        l.L("txtCedenteRuaNumeroComplementoBairro").Caption = ced.Endereco().Rua;
        // The postal code and state of the beneficiary, as the field's name says.
        l.L("txtCedenteCEPEstado").Caption =
            AplicarMascara(kCep, ced.Endereco().CEP.str()) + "    " + ced.Endereco().Estado.str();
      }
    }
    if (f == 3) {
      l.L("txtLinhaDigitavel3").Caption = linhaDigitavel;
      l.Img("imgCodigoBarras3").Picture = cb->Imagem();
    }
  }
}

}  // namespace

void PreencherBoleto(TcbTitulo& t, TBoleto& l) {
  Preencher(t, l);
}
void PreencherBoleto104(TcbTitulo& t, TBoleto104& l) {
  Preencher(t, l);
}
void PreencherBoleto021(TcbTitulo& t, TBoleto021& l) {
  Preencher(t, l);
}
void PreencherBoletoSemRegistro(TcbTitulo& t, TBoletoSemRegistro& l) {
  Preencher(t, l);
}

std::unique_ptr<TLayoutBoleto> CriarBoletoPreenchido(TcbTitulo& t) {
  const std::string code = Codigo(t);
  if (code == "399" && t.CobrancaRegistrada == 0) {
    auto l = std::make_unique<TBoletoSemRegistro>();
    PreencherBoletoSemRegistro(t, *l);
    return l;
  }
  if (code == "104") {
    auto l = std::make_unique<TBoleto104>();
    PreencherBoleto104(t, *l);
    return l;
  }
  if (code == "021") {
    auto l = std::make_unique<TBoleto021>();
    PreencherBoleto021(t, *l);
    return l;
  }
  auto l = std::make_unique<TBoleto>();
  PreencherBoleto(t, *l);
  return l;
}
