// The FEBRABAN CNAB 240 collection layout: remittance (file header, batch header, segments P
// and Q per title, batch trailer, file trailer) and return (segments T and U per title).
#include <cmath>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/Auxiliares.h"
#include "bankslip/modulos/Cnab.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/Encoding.h"

using namespace modulos;

namespace {

std::string Sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }

std::string Movimento(TTipoOcorrencia t) {
  switch (t) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaConcederDesconto: return "07";
    case toRemessaCancelarDesconto: return "08";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaDispensarJuros: return "13";
    default: return "31";  // other data changed
  }
}

TTipoOcorrencia OcorrenciaRetorno(const std::string& code) {
  static const std::pair<const char*, TTipoOcorrencia> kMap[] = {
      {"02", toRetornoRegistroConfirmado},
      {"03", toRetornoRegistroRecusado},
      {"04", toRetornoAlteracaoDadosNovaEntrada},
      {"05", toRetornoAlteracaoDadosBaixa},
      {"06", toRetornoLiquidado},
      {"07", toRetornoRecebimentoInstrucaoConcederDesconto},
      {"08", toRetornoRecebimentoInstrucaoCancelarDesconto},
      {"09", toRetornoBaixado},
      {"11", toRetornoTituloEmSer},
      {"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
      {"13", toRetornoRecebimentoInstrucaoCancelarAbatimento},
      {"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
      {"15", toRetornoBaixadoFrancoPagamento},
      {"17", toRetornoLiquidadoSemRegistro},
      {"19", toRetornoRecebimentoInstrucaoProtestar},
      {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
      {"23", toRetornoEncaminhadoACartorio},
      {"24", toRetornoRetiradoDeCartorio},
      {"25", toRetornoBaixaPorProtesto},
      {"26", toRetornoComandoRecusado},
      {"27", toRetornoRecebimentoInstrucaoAlterarDados},
      {"28", toRetornoDebitoTarifas},
      {"30", toRetornoComandoRecusado},
  };
  for (const auto& [c, t] : kMap)
    if (code == c) return t;
  return toRetornoOutrasOcorrencias;
}

std::string Emissao(TEmissaoBoleto e) {
  switch (e) {
    case ebBancoEmite: return "1";
    case ebClienteEmite: return "2";
    case ebBancoReemite: return "4";
    default: return "5";
  }
}

std::string Endereco(const TcbEndereco& e) {
  std::string s = e.Rua;
  if (!e.Numero.empty()) s += " " + e.Numero;
  if (!e.Complemento.empty()) s += " " + e.Complemento;
  return s;
}

std::string Inscricao(const TcbPessoa& p, int width) {
  return (p.TipoInscricao == tiOutro ? "0" : TipoInscricao1(p)) + Num(p.NumeroCPFCGC, width, "CPF/CNPJ");
}

int Dias(forms::TDateTime from, forms::TDateTime to) {
  return static_cast<int>(std::floor(to) - std::floor(from));
}

// Agency, its digit, account, its digit and the blank agency/account digit (20 places).
std::string ContaCampos(const TcbContaBancaria& c) {
  return Num(c.CodigoAgencia, 5, "agência") + Alfa(c.DigitoAgencia, 1) + Num(c.NumeroConta, 12, "conta") +
         Alfa(c.DigitoConta, 1) + " ";
}

}  // namespace

namespace cnab {

bool GerarRemessa240(TcbCobranca& cob, std::vector<std::string>& out) {
  if (cob.DataArquivo == 0) cob.DataArquivo = forms::Now();
  const TcbTitulo& first = cob.Titulos().Items(0);
  const TcbCedente& ced = first.Cedente();
  const TcbContaBancaria& conta = ced.ContaBancaria();
  const std::string banco = CodigoBanco3(conta.Banco().Codigo());
  const std::string conv = Alfa(ced.CodigoConvenio, 20);
  const std::string data = Data8(cob.DataArquivo);
  const int n = cob.Titulos().Count();

  out.push_back(Linha(banco + "0000" + "0" + Sp(9) + Inscricao(ced, 14) + conv + ContaCampos(conta) +
                          Alfa(ced.Nome, 30) + Alfa(conta.Banco().Nome(), 30) + Sp(10) + "1" + data +
                          forms::FormatDateTime("hhnnss", cob.DataArquivo) +
                          Num(cob.NumeroArquivo, 6, "número do arquivo") + "103" + "00000" + Sp(20) + Sp(20) + Sp(29),
                      240, "header de arquivo"));
  out.push_back(Linha(banco + "0001" + "1" + "R" + "01" + Sp(2) + "060" + " " + Inscricao(ced, 15) +
                          conv + ContaCampos(conta) + Alfa(ced.Nome, 30) + Sp(40) + Sp(40) +
                          Num(cob.NumeroArquivo, 8, "número do arquivo") + data + Zeros(8) + Sp(33),
                      240, "header de lote"));
  Currency total;
  for (int i = 0; i < n; ++i) {
    const TcbTitulo& t = cob.Titulos().Items(i);
    ConferirTituloRemessa(t, i);
    const std::string mov = Movimento(t.TipoOcorrencia);
    const std::string juros = t.ValorMoraJuros > Currency()
                                  ? "1" + Data8(t.DataMoraJuros) + Valor(t.ValorMoraJuros, 15)
                                  : "3" + Zeros(8) + Zeros(15);
    const std::string desconto = t.ValorDesconto > Currency()
                                     ? "1" + Data8(t.DataDesconto) + Valor(t.ValorDesconto, 15)
                                     : "0" + Zeros(8) + Zeros(15);
    const std::string protesto = t.DataProtesto != 0 && t.DataVencimento != 0
                                     ? "1" + Num(Dias(t.DataVencimento, t.DataProtesto), 2, "dias para protesto")
                                     : "3" + Zeros(2);
    const std::string baixa = t.DataBaixa != 0 && t.DataVencimento != 0
                                  ? "1" + Num(Dias(t.DataVencimento, t.DataBaixa), 3, "dias para baixa")
                                  : "2" + Zeros(3);
    out.push_back(Linha(banco + "0001" + "3" + Num(2 * i + 1, 5, "sequencial do registro no lote") + "P" + " " + mov +
                            ContaCampos(t.Cedente().ContaBancaria()) + Alfa(t.NossoNumero, 20) + "1" +
                            "1" + "1" + Emissao(t.EmissaoBoleto) + Emissao(t.EmissaoBoleto) +
                            Alfa(t.NumeroDocumento, 15) + Data8(t.DataVencimento) +
                            Valor(t.ValorDocumento, 15) + "00000" + "0" + CodigoEspecie(t) +
                            (t.AceiteDocumento == adSim ? "A" : "N") + Data8(t.DataDocumento) + juros +
                            desconto + Valor(t.ValorIOF, 15) + Valor(t.ValorAbatimento, 15) +
                            Alfa(t.SeuNumero, 25) + protesto + baixa + "09" +
                            Num(t.Cedente().ContaBancaria().NumeroContrato, 10, "número do contrato") + " ",
                        240, "segmento P"));
    const TcbPessoa& s = t.Sacado();
    const TcbPessoa& a = t.SacadoAvalista();
    const std::string avalista = a.Nome.empty() ? "0" + Zeros(15) + Sp(40)
                                                : Inscricao(a, 15) + Alfa(a.Nome, 40);
    out.push_back(Linha(banco + "0001" + "3" + Num(2 * i + 2, 5, "sequencial do registro no lote") + "Q" + " " + mov + Inscricao(s, 15) +
                            Alfa(s.Nome, 40) + Alfa(Endereco(s.Endereco()), 40) +
                            Alfa(s.Endereco().Bairro, 15) + Num(s.Endereco().CEP, 8, "CEP do sacado") +
                            Alfa(s.Endereco().Cidade, 15) + Alfa(s.Endereco().Estado, 2) + avalista +
                            "000" + Sp(20) + Sp(8),
                        240, "segmento Q"));
    total += t.ValorDocumento;
  }
  out.push_back(Linha(banco + "0001" + "5" + Sp(9) + Num(2 * n + 2, 6, "quantidade de registros do lote") + Num(n, 6, "quantidade de títulos") + Valor(total, 17) +
                          Zeros(23) + Zeros(23) + Zeros(23) + Sp(8) + Sp(117),
                      240, "trailer de lote"));
  out.push_back(Linha(banco + "9999" + "9" + Sp(9) + Num(1, 6, "quantidade de lotes") + Num(2 * n + 4, 6, "quantidade de registros do arquivo") + Zeros(6) + Sp(205),
                      240, "trailer de arquivo"));
  return true;
}

bool GerarRemessaApenas240(TcbCobranca& cob, std::vector<std::string>& out) {
  if (cob.LayoutArquivo != laCNAB240)
    throw forms::Exception("O banco " + CodigoBanco3(cob.Titulos().Items(0).Cedente().ContaBancaria().Banco().Codigo()) +
                           " não tem arquivo remessa com o layout pedido; use o layout CNAB240");
  return GerarRemessa240(cob, out);
}

bool LerRetorno240(TcbCobranca& cob, const std::vector<std::string>& linhas) {
  std::vector<std::string> lines;
  lines.reserve(linhas.size());
  for (const std::string& l : linhas) lines.push_back(forms::ToWin1252(l));
  const std::string& h = lines[0];
  const std::string banco = Campo(h, 1, 3);
  cob.NumeroArquivo = static_cast<int32_t>(CampoNumero(h, 158, 6));
  cob.DataArquivo = CampoData8(h, 144);
  {
    const std::string hms = Digitos(Campo(h, 152, 6));
    if (cob.DataArquivo != 0 && hms.size() == 6)
      cob.DataArquivo += forms::EncodeTime(std::stoi(hms.substr(0, 2)) % 24, std::stoi(hms.substr(2, 2)) % 60,
                                           std::stoi(hms.substr(4, 2)) % 60, 0);
  }
  const std::string cedTipo = Campo(h, 18, 1);
  const std::string cedDoc = Digitos(Campo(h, 19, 14));
  const std::string cedNome = CampoLimpo(h, 73, 30);
  const std::string convenio = CampoLimpo(h, 33, 20);

  TcbTitulo* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() < 240 || Campo(l, 8, 1) != "3") continue;
    const std::string seg = Campo(l, 14, 1);
    if (seg == "T") {
      auto t = std::make_unique<TcbTitulo>();
      TcbCedente& ced = t->Cedente();
      ced.TipoInscricao = cedTipo == "1" ? tiPessoaFisica : cedTipo == "2" ? tiPessoaJuridica : tiOutro;
      ced.NumeroCPFCGC = cedTipo == "1" ? Num(cedDoc, 11, "CPF do cedente") : cedDoc;
      ced.Nome = cedNome;
      ced.CodigoConvenio = convenio;
      TcbContaBancaria& c = ced.ContaBancaria();
      c.Banco().SetCodigo(banco);
      c.CodigoAgencia = RemoverZerosEsquerda(Campo(l, 18, 5));
      c.DigitoAgencia = CampoLimpo(l, 23, 1);
      c.NumeroConta = RemoverZerosEsquerda(Campo(l, 24, 12));
      c.DigitoConta = CampoLimpo(l, 36, 1);
      t->OcorrenciaOriginal = Campo(l, 16, 2);
      t->TipoOcorrencia = OcorrenciaRetorno(t->OcorrenciaOriginal);
      t->NossoNumero = CampoLimpo(l, 38, 20);
      t->NumeroDocumento = CampoLimpo(l, 59, 15);
      t->DataVencimento = CampoData8(l, 74);
      t->ValorDocumento = CampoValor(l, 82, 15);
      t->SeuNumero = CampoLimpo(l, 106, 25);
      const std::string st = Campo(l, 133, 1);
      TcbPessoa& s = t->Sacado();
      s.TipoInscricao = st == "1" ? tiPessoaFisica : st == "2" ? tiPessoaJuridica : tiOutro;
      s.NumeroCPFCGC = st == "1" ? Num(Campo(l, 134, 15), 11, "CPF do sacado") : st == "2" ? Num(Campo(l, 134, 15), 14, "CNPJ do sacado")
                                                                         : CampoLimpo(l, 134, 15);
      s.Nome = CampoLimpo(l, 149, 40);
      t->ValorDespesaCobranca = CampoValor(l, 199, 15);
      t->MotivoRejeicaoComando = CampoLimpo(l, 214, 10);
      cob.Titulos().Insert(cob.Titulos().Count(), std::move(t));
      current = &cob.Titulos().Items(cob.Titulos().Count() - 1);
    } else if (seg == "U" && current) {
      current->ValorMoraJuros = CampoValor(l, 18, 15);
      current->ValorDesconto = CampoValor(l, 33, 15);
      current->ValorAbatimento = CampoValor(l, 48, 15);
      current->ValorIOF = CampoValor(l, 63, 15);
      current->ValorCobrado = CampoValor(l, 78, 15);
      current->ValorOutrasDespesas = CampoValor(l, 108, 15);
      current->ValorOutrosCreditos = CampoValor(l, 123, 15);
      current->DataOcorrencia = CampoData8(l, 138);
      current->DataCredito = CampoData8(l, 146);
      current = nullptr;
    }
  }
  return true;
}

}  // namespace cnab
