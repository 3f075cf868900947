#include "bankslip/UQrCode.h"

#include "pix/BRCode.h"

using pix::Trim;

namespace {
const std::string kVazio;

TPixCDAmbienteLoc AmbienteDe(int32_t a) {
  if (a < ambTeste || a > ambPreProducao)
    throw forms::Exception("Ambiente PIX inválido: " + std::to_string(a));
  return static_cast<TPixCDAmbienteLoc>(a);
}

bool BancoComPSP(const TConfiguracaoPix& cfg) {
  return cfg.CodigoBanco == 341;
}

template <class Cliente, class PSP>
bool Configurar(const TConfiguracaoPix& cfg, Cliente& pixCD, PSP& psp) {
  TPixRecebedor& r = pixCD.Recebedor();
  r.SetNome(cfg.RecebedorNome);
  r.SetCEP(cfg.RecebedorCEP);
  r.SetCidade(cfg.RecebedorCidade);
  r.SetUF(cfg.RecebedorUF);
  bool ok = false;
  if (BancoComPSP(cfg)) {
    pixCD.SetPSP(&psp);
    psp.SetChavePIX(cfg.ChavePIX);
    psp.SetClientID(cfg.ClientID());
    psp.SetClientSecret(cfg.ClientSecret());
    psp.SetArquivoChavePrivada(cfg.ArqChavePrivada);
    psp.SetArquivoCertificado(cfg.ArqCertificado);
    ok = true;
  }
  pixCD.Ambiente = AmbienteDe(cfg.Ambiente);
  pixCD.TimeOut = cfg.TimeOut;
  return ok;
}

// The QR text of a created charge: its copy-and-paste code, else a dynamic code of its location.
template <class Cob>
std::string QrDaCobranca(const Cob& cob, TPixCD& pixCD) {
  std::string qr = Trim(cob.pixCopiaECola);
  if (qr.empty()) qr = pixCD.GerarQRCodeDinamico(cob.loc.location);
  return qr;
}

// The value of a charge as the PSP's API carries it: more than zero, whole cents. Checked before
// any request, so that no charge of another value is removed or made.
pix::Money ValorDaCobranca(double valor) {
  const pix::Money m = pix::MoneyFromDouble(valor);
  if (m <= 0)
    throw EPixException("O valor da cobrança PIX (" + pix::MoneyToLogText(m) + ") deve ser maior que zero");
  if (m % 100 != 0)
    throw EPixException("O valor da cobrança PIX (" + pix::MoneyToLogText(m) +
                        ") tem mais de duas casas decimais: a cobrança leva centavos");
  return m;
}

// An amount in words of the API: with its cents, or all its places when it has more.
std::string TextoValor(pix::Money m) {
  return m % 100 == 0 ? pix::MoneyToText(m) : pix::MoneyToLogText(m);
}

std::string Mostrar(const std::string& s) {
  return Trim(s).empty() ? std::string("vazio") : "\"" + s + "\"";
}

// What is wrong with a location the PSP reports: its number and its URL; empty when sound.
std::string DivergenciaDaLocation(const TPIXLocationCompleta& loc) {
  if (loc.id <= 0) return "a location não tem número (" + std::to_string(loc.id) + ")";
  const std::string erro = pix::ValidarLocation(loc.location);
  if (!erro.empty()) return "a location " + Mostrar(loc.location) + " não serve: " + erro;
  return {};
}

// DivergenciaDaCobranca (UQrCode.h) for either kind of charge.
// A receiver's name as a BR Code carries it, without regard to case (a PSP may write it in capitals).
std::string NomeNoBRCode(const std::string& nome) {
  std::string n = pix::LimparNomeRecebedor(nome);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

template <class Gerada>
std::string DivergenciaDaResposta(const Gerada& g, const std::string& txid, pix::Money valor,
                                  const std::string& chave, const std::string& recebedor) {
  if (g.txid != txid) return "o txid é " + Mostrar(g.txid) + ", e não " + txid;
  // A charge just made is to be paid: one the PSP says removed or already paid gets no QR.
  if (g.status != stcATIVA)
    return g.status == stcNENHUM ? std::string("a cobrança veio sem status, e não ATIVA")
                                 : "a cobrança está " + pix::StatusCobrancaToText(g.status) + ", e não ATIVA";
  if (g.valor.original != valor)
    return "o valor original é " + TextoValor(g.valor.original) + ", e não " + pix::MoneyToText(valor);
  if (!Trim(g.chave).empty() && Trim(g.chave) != Trim(chave))
    return "a chave é " + Mostrar(g.chave) + ", e não " + Trim(chave);
  std::string erro = DivergenciaDaLocation(g.loc);
  if (!erro.empty()) return erro;
  const std::string qr = Trim(g.pixCopiaECola);
  if (qr.empty()) return {};
  erro = pix::ValidarBRCode(qr);
  if (!erro.empty()) return "o copia e cola não é um BR Code válido: " + erro;
  if (!pix::CampoBRCode(qr, "26.01").empty())
    return "o copia e cola é um código estático da chave " + pix::CampoBRCode(qr, "26.01") +
           ", e não o da location da cobrança";
  if (pix::CampoBRCode(qr, "26.25") != g.loc.location)
    return "o copia e cola leva à location " + Mostrar(pix::CampoBRCode(qr, "26.25")) + ", e não a " +
           g.loc.location;
  const std::string campo54 = pix::CampoBRCode(qr, "54");
  if (!campo54.empty() && campo54 != pix::MoneyToText(valor))
    return "o copia e cola leva o valor " + campo54 + ", e não " + pix::MoneyToText(valor);
  // The code of one charge is paid once: point of initiation 12 (11 is a code to pay again and again).
  const std::string campo01 = pix::CampoBRCode(qr, "01");
  if (campo01 != "12")
    return campo01.empty()
               ? std::string("o copia e cola não diz que é de uso único (campo 01 ausente, e não 12)")
               : "o copia e cola tem o ponto de iniciação " + campo01 + ", e não 12 (uso único)";
  const std::string campo59 = pix::CampoBRCode(qr, "59");
  if (NomeNoBRCode(campo59) != NomeNoBRCode(recebedor))
    return "o copia e cola é em nome de " + Mostrar(campo59) + ", e não de " +
           pix::LimparNomeRecebedor(recebedor);
  return {};
}

// The result of a charge the PSP created under txid: its code, or, when the answer is not the
// charge asked for, only the id (the charge stands at the PSP and can be removed by it).
template <class Gerada>
TDadosQrCode ResultadoDaCobranca(const Gerada& g, const std::string& txid, pix::Money valor,
                                 const std::string& chave, TPixCD& pixCD) {
  TDadosQrCode out;
  out.IdTX = txid;
  out.Divergencia = DivergenciaDaResposta(g, txid, valor, chave, pixCD.Recebedor().Nome());
  if (!out.Divergencia.empty()) return out;
  out.QrCode = QrDaCobranca(g, pixCD);
  out.idLocation = std::to_string(g.loc.id);
  out.Location = g.loc.location;
  return out;
}

bool MesmoDevedor(const TPIXDevedor& a, const TPIXDevedor& b) {
  return pix::OnlyNumbers(a.cpf) == pix::OnlyNumbers(b.cpf) &&
         pix::OnlyNumbers(a.cnpj) == pix::OnlyNumbers(b.cnpj) && Trim(a.nome) == Trim(b.nome);
}

void CopiarResultado(const TDadosQrCode& d, TQrCodePIX& q) {
  q.QrCode = d.QrCode;
  q.idLocation = d.idLocation;
  q.Location = d.Location;
  q.IdTX = d.IdTX;
}

void Esvaziar(TQrCodePIX& q) {
  q.QrCode.clear();
  q.idLocation.clear();
  q.Location.clear();
  q.IdTX.clear();
}

// The settings copy of every title operation; full = also TempoExpiracao, AlterarValor and
// the previous location (all operations but GerarCobrancaPix).
void CopiarConfiguracao(const TcbTitulo& t, TConfiguracaoPix& cfg, TCobranca& cob, bool full) {
  const TEmissaoQrCode& e = t.EmissaoQrCode();
  cfg.ChavePIX = e.ChavePIX;
  cfg.RecebedorNome = e.RecebedorNome;
  cfg.RecebedorCEP = e.RecebedorCEP;
  cfg.RecebedorCidade = e.RecebedorCidade;
  cfg.RecebedorUF = e.RecebedorUF;
  cfg.Ambiente = e.Ambiente;
  cfg.TimeOut = e.TimeOut;
  cfg.CodigoBanco = e.CodigoBanco;
  cfg.Credenciais = e.Credenciais();
  cfg.ArqChavePrivada = e.ArqChavePrivada;
  cfg.ArqCertificado = e.ArqCertificado;
  cob.CompradorDocumento = e.CompradorDocumento;
  cob.CompradorNome = e.CompradorNome;
  cob.Vencimento = e.Vencimento;
  cob.DiasPagarAposVenc = e.DiasPagarAposVenc;
  cob.ValorOriginal = e.ValorOriginal;
  cob.MultaModaliade = e.MultaModaliade;
  cob.MultaValorPerc = e.MultaValorPerc;
  cob.JurosModaliade = e.JurosModaliade;
  cob.JurosValorPerc = e.JurosValorPerc;
  cob.DescontoModaliade = e.DescontoModaliade;
  cob.DescontoValorPerc = e.DescontoValorPerc;
  cob.QR_TXID = e.TXID;
  if (full) {
    cob.TempoExpiracao = e.TempoExpiracao;
    cob.AlterarValor = e.AlterarValor;
    cob.QR_IDLOCATION = e.idLocation;
    cob.QR_LOCATION = e.Location;
  }
}

// A location's number as text: 0 when empty; EConvertError when it is not a number.
double NumeroLocation(const std::string& id) {
  std::string s = Trim(id);
  if (s.empty()) return 0;
  return forms::StrToFloat(s);
}

}  // namespace

const std::string& TConfiguracaoPix::ClientID() const {
  return Credenciais ? Credenciais->ClientID : kVazio;
}
const std::string& TConfiguracaoPix::ClientSecret() const {
  return Credenciais ? Credenciais->ClientSecret : kVazio;
}

std::string DivergenciaDaCobranca(const TPIXCobCompleta& cobranca, const std::string& txid, pix::Money valor,
                                  const std::string& chave, const std::string& recebedor) {
  return DivergenciaDaResposta(cobranca, txid, valor, chave, recebedor);
}
std::string DivergenciaDaCobranca(const TPIXCobVCompleta& cobranca, const std::string& txid, pix::Money valor,
                                  const std::string& chave, const std::string& recebedor) {
  return DivergenciaDaResposta(cobranca, txid, valor, chave, recebedor);
}

bool ConfigurarPixCD(const TConfiguracaoPix& cfg, TPixCD& pixCD, TPSPItau& psp) {
  return Configurar(cfg, pixCD, psp);
}
bool ConfigurarPixCDLoc(const TConfiguracaoPix& cfg, TPixCDLoc& pixCD, TPixCDPSPItau& psp) {
  return Configurar(cfg, pixCD, psp);
}

TPIXDevedor DevedorDaCobranca(const TCobranca& cob) {
  TPIXDevedor d;
  std::string nome = Trim(cob.CompradorNome);
  if (nome.empty()) return d;
  d.nome = nome;
  std::string doc = pix::OnlyNumbers(cob.CompradorDocumento);
  if (doc.empty())
    throw forms::Exception("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
  if (doc.size() < 12)
    d.cpf = doc;
  else
    d.cnpj = doc;
  return d;
}

namespace {
// A charge with due date must name its debtor; checked before anything is sent.
TPIXDevedor DevedorObrigatorio(const TCobranca& cob) {
  TPIXDevedor d = DevedorDaCobranca(cob);
  if (d.nome.empty())
    throw forms::Exception(
        "Cobrança com vencimento exige o Devedor: informe o Nome e o CPF ou CNPJ do comprador");
  return d;
}
}  // namespace

TDadosQrCode CriarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob) {
  TDadosQrCode out;
  TPixCD pixCD;
  TPSPItau psp;
  if (!ConfigurarPixCD(cfg, pixCD, psp)) return out;
  TPixEndPointCobV& ep = psp.epCobV();
  TPIXCobVSolicitada& s = ep.CobVSolicitada;
  s.Clear();
  s.chave = psp.ChavePIX();
  s.calendario.dataDeVencimento = cob.Vencimento;
  s.calendario.validadeAposVencimento = cob.DiasPagarAposVenc;
  s.devedor = DevedorObrigatorio(cob);
  s.valor.original = ValorDaCobranca(cob.ValorOriginal);
  s.valor.multa = {cob.MultaModaliade, pix::MoneyFromDouble(cob.MultaValorPerc)};
  s.valor.juros = {cob.JurosModaliade, pix::MoneyFromDouble(cob.JurosValorPerc)};
  s.valor.desconto.modalidade = cob.DescontoModaliade;
  if (cob.DescontoModaliade == pdmValorFixo || cob.DescontoModaliade == pdmPercentual)
    s.valor.desconto.descontosDataFixa.push_back(
        {cob.Vencimento, pix::MoneyFromDouble(cob.DescontoValorPerc)});
  else
    s.valor.desconto.valorPerc = pix::MoneyFromDouble(cob.DescontoValorPerc);
  std::string txid = pix::GerarTxId();
  if (ep.CriarCobranca(txid)) {
    out = ResultadoDaCobranca(ep.CobVGerada, txid, s.valor.original, s.chave, pixCD);
  } else {
    out.Problema = ep.Problema();
  }
  return out;
}

bool CancelarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob, TPIXProblema* problema,
                                   int* codigoHttp) {
  if (codigoHttp) *codigoHttp = 0;
  if (cob.QR_TXID.empty()) return true;
  TPixCD pixCD;
  TPSPItau psp;
  if (!ConfigurarPixCD(cfg, pixCD, psp)) return false;
  TPixEndPointCobV& ep = psp.epCobV();
  ep.CobVRevisada.Clear();
  ep.CobVRevisada.status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  bool ok = ep.RevisarCobranca(cob.QR_TXID);
  if (!ok && problema) *problema = ep.Problema();
  if (codigoHttp) *codigoHttp = ep.CodigoHttp();
  return ok;
}

TDadosQrCode RemontarQrCodeCobrancaAtiva(const TConfiguracaoPix&, const TCobranca& cob, TPixCD& pixCD) {
  TDadosQrCode out;
  if (cob.QR_TXID.empty() || cob.QR_LOCATION.empty()) return out;
  out.Location = cob.QR_LOCATION;
  out.idLocation = cob.QR_IDLOCATION;
  out.IdTX = cob.QR_TXID;
  try {
    out.QrCode = pixCD.GerarQRCodeDinamico(cob.QR_LOCATION, cob.QR_TXID);
  } catch (const std::exception&) {
    out.QrCode.clear();
  }
  return out;
}

TDadosQrCode ObterCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob) {
  TDadosQrCode out;
  TPixCD pixCD;
  TPSPItau psp;
  if (!ConfigurarPixCD(cfg, pixCD, psp)) return out;
  TPixEndPointCob& ep = psp.epCob();
  TPIXCobSolicitada& s = ep.CobSolicitada;
  s.Clear();
  s.chave = psp.ChavePIX();
  s.calendario.expiracao = cob.TempoExpiracao;
  s.solicitacaoPagador.clear();
  s.devedor = DevedorDaCobranca(cob);
  s.valor.original = ValorDaCobranca(cob.ValorOriginal);
  s.valor.modalidadeAlteracao = cob.AlterarValor;
  if (!cob.QR_TXID.empty()) {
    // The previous charge: its state must be known before another is made, so that no two
    // payable charges stand for one title.
    const bool lida = ep.ConsultarCobrancaImediata(cob.QR_TXID, 0);
    // 404: the PSP holds no charge under that id, so none can be paid and a new one is made.
    // Any other failure (authentication, the PSP's own error, no answer) leaves the state of
    // the previous charge unknown and stops.
    if (!lida && ep.CodigoHttp() != 404) {
      out.Problema = ep.Problema();
      out.Etapa = "Consulta da cobrança anterior " + cob.QR_TXID;
      return out;
    }
    const TPIXCobCompleta& atual = ep.CobCompleta;
    // Another charge than the one asked for says nothing of the previous one's state.
    if (lida && atual.txid != cob.QR_TXID) {
      out.Divergencia = "o txid é " + Mostrar(atual.txid) + ", e não " + cob.QR_TXID;
      out.Etapa = "Consulta da cobrança anterior " + cob.QR_TXID;
      return out;
    }
    if (lida && atual.status == stcATIVA) {
      // The active charge serves only when it still asks for this value from this debtor at the
      // location its slip's QR leads to; otherwise it is removed first (its QR is on the earlier
      // slip).
      if (atual.valor.original == s.valor.original && MesmoDevedor(atual.devedor, s.devedor) &&
          Trim(atual.loc.location) == Trim(cob.QR_LOCATION))
        out = RemontarQrCodeCobrancaAtiva(cfg, cob, pixCD);
      if (out.QrCode.empty()) {
        out = TDadosQrCode();
        ep.CobRevisada.Clear();
        ep.CobRevisada.status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
        if (!ep.RevisarCobrancaImediata(cob.QR_TXID)) {
          out.Problema = ep.Problema();
          out.Etapa = "Remoção da cobrança anterior " + cob.QR_TXID;
          return out;
        }
      }
    }
  }
  if (out.QrCode.empty()) {
    out = TDadosQrCode();
    std::string txid = pix::GerarTxId();
    if (ep.CriarCobrancaImediata(txid)) {
      out = ResultadoDaCobranca(ep.CobGerada, txid, s.valor.original, s.chave, pixCD);
    } else {
      out.Problema = ep.Problema();
    }
  }
  return out;
}

bool ConsultarCobrancaImediataPix(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                  TDadosPagamento& pagamento, TPIXCobCompleta& cobranca,
                                  TPIXProblema* problema) {
  if (cob.QR_TXID.empty()) return true;
  TPixCD pixCD;
  TPSPItau psp;
  if (!ConfigurarPixCD(cfg, pixCD, psp)) return false;
  TPixEndPointCob& ep = psp.epCob();
  bool ok = ep.ConsultarCobrancaImediata(cob.QR_TXID, 0);
  if (!ok && problema) *problema = ep.Problema();
  if (ok && ep.CobCompleta.txid != cob.QR_TXID)
    throw EPixRespostaException("Consulta da cobrança imediata " + cob.QR_TXID,
                                "o txid é " + Mostrar(ep.CobCompleta.txid) + ", e não " + cob.QR_TXID);
  cobranca = ep.CobCompleta;
  pagamento.Valor = 0;
  pagamento.endToEndId.clear();
  pagamento.DataHora = 0;
  pagamento.Status = ep.CobCompleta.status;
  pagamento.Retorno = ok ? ep.CobCompleta.AsJSON() : std::string();
  if (ep.CobCompleta.status == stcCONCLUIDA && !ep.CobCompleta.pix.empty()) {
    const TPIXPagamento& p = ep.CobCompleta.pix.front();
    pagamento.Valor = pix::MoneyToDouble(p.valor);
    pagamento.endToEndId = p.endToEndId;
    pagamento.DataHora = pix::DataHoraFromRFC3339(p.horario);
  }
  return ok;
}

TDadosQrCode CriarLocationPix(const TConfiguracaoPix& cfg, const TCobranca&) {
  TDadosQrCode out;
  TPixCDLoc pixCD;
  TPixCDPSPItau psp;
  if (!ConfigurarPixCDLoc(cfg, pixCD, psp)) return out;
  TPixEndPointLoc& ep = psp.epLoc();
  ep.LocSolicitada().Clear();
  std::string txid = pix::GerarTxId();
  if (ep.CriarLocation(txid)) {
    const TPIXLocationCompleta& loc = ep.LocCompleta();
    out.Divergencia = DivergenciaDaLocation(loc);
    if (!out.Divergencia.empty()) return out;
    out.idLocation = std::to_string(loc.id);
    out.Location = loc.location;
    out.IdTX = loc.txId;
    // A new location serves no charge until one is bound to it: a QR of it would lead the payer
    // nowhere, so the slip gets one only once the PSP reports a charge on the location.
    if (!Trim(loc.txId).empty()) {
      out.QrCode = Trim(ep.CopiaECola());
      if (out.QrCode.empty()) out.QrCode = pixCD.GerarQRCodeDinamico(loc.location);
    }
  } else {
    out.Problema = ep.Problema();
  }
  return out;
}

TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob) {
  TDadosQrCode out;
  TPixCDLoc pixCD;
  TPixCDPSPItau psp;
  if (!ConfigurarPixCDLoc(cfg, pixCD, psp)) return out;
  TPixEndPointLoc& ep = psp.epLoc();
  ep.LocSolicitada().Clear();
  if (ep.ConsultarLocation(cob.QR_IDLOCATION)) {
    const TPIXLocationCompleta& loc = ep.LocCompleta();
    // The location asked for, at the URL its slip's QR leads to.
    if (static_cast<double>(loc.id) != NumeroLocation(cob.QR_IDLOCATION))
      out.Divergencia = "a location é a " + std::to_string(loc.id) + ", e não a " + Trim(cob.QR_IDLOCATION);
    else if (!Trim(cob.QR_LOCATION).empty() && loc.location != Trim(cob.QR_LOCATION))
      out.Divergencia = "a location leva a " + Mostrar(loc.location) + ", e não a " + Trim(cob.QR_LOCATION);
    else
      out.Divergencia = DivergenciaDaLocation(loc);
    if (!out.Divergencia.empty()) return out;
    if (!Trim(loc.txId).empty()) out.QrCode = pixCD.GerarQRCodeDinamico(loc.location);
    out.idLocation = std::to_string(loc.id);
    out.Location = loc.location;
    out.IdTX = loc.txId;
  } else {
    out.Problema = ep.Problema();
  }
  return out;
}

TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix& cfg, const TCobranca& cob) {
  TDadosQrCode out;
  if (cob.QR_IDLOCATION.empty() || cob.QR_LOCATION.empty()) return out;
  out.Location = cob.QR_LOCATION;
  out.idLocation = cob.QR_IDLOCATION;
  out.IdTX = cob.QR_TXID;
  if (Trim(cob.QR_TXID).empty()) return out;  // no charge bound to the location: no QR
  // The builder cuts and cleans the receiver's name and city as the receiver's setters do.
  pix::TPIXQRCodeDinamico qr;
  qr.NomeRecebedor = cfg.RecebedorNome;
  qr.CidadeRecebedor = cfg.RecebedorCidade;
  qr.CEPRecebedor = cfg.RecebedorCEP;
  qr.URL = cob.QR_LOCATION;
  qr.TxId = cob.QR_TXID;
  out.QrCode = qr.QRCode();
  return out;
}

// Title operations -----------------------------------------------------------------------------

TQrCodePIX& GerarCobrancaPix(TcbTitulo& titulo) {
  TQrCodePIX& q = titulo.QRCodePix();
  TEmissaoQrCode& e = titulo.EmissaoQrCode();
  if (e.Gerar != 1) {
    Esvaziar(q);
    return q;
  }
  TConfiguracaoPix cfg;
  TCobranca cob;
  CopiarConfiguracao(titulo, cfg, cob, false);
  if (BancoComPSP(cfg)) {
    // Refused before the previous charge is touched.
    DevedorObrigatorio(cob);
    ValorDaCobranca(cob.ValorOriginal);
  }
  if (!cob.QR_TXID.empty() && BancoComPSP(cfg)) {
    // The previous charge's id is kept until the PSP confirms its removal, or answers that it
    // holds no charge under it (404: nothing there can be paid).
    TPIXProblema problema;
    int codigo = 0;
    if (!CancelarCobrancaComVencimento(cfg, cob, &problema, &codigo) && codigo != 404)
      throw EPixProblemaException("Remoção da cobrança anterior " + cob.QR_TXID, problema);
  }
  e.TXID.clear();
  cob.QR_TXID.clear();
  TDadosQrCode d = CriarCobrancaComVencimento(cfg, cob);
  CopiarResultado(d, q);
  if (!d.Divergencia.empty()) throw EPixRespostaException("Cobrança com vencimento", d.Divergencia);
  if (!d.Problema.IsEmpty()) throw EPixProblemaException("Cobrança com vencimento", d.Problema);
  return q;
}

TQrCodePIX& GerarCobrancaImediataPix(TcbTitulo& titulo) {
  TQrCodePIX& q = titulo.QRCodePix();
  TEmissaoQrCode& e = titulo.EmissaoQrCode();
  if (e.Gerar != 1) {
    Esvaziar(q);
    return q;
  }
  TConfiguracaoPix cfg;
  TCobranca cob;
  CopiarConfiguracao(titulo, cfg, cob, true);
  if (BancoComPSP(cfg)) ValorDaCobranca(cob.ValorOriginal);
  q.QrCode.clear();
  TDadosQrCode d = ObterCobrancaImediata(cfg, cob);
  // The previous id stays with the title while its charge may still be payable.
  if (!d.Etapa.empty()) {
    if (!d.Divergencia.empty()) throw EPixRespostaException(d.Etapa, d.Divergencia);
    throw EPixProblemaException(d.Etapa, d.Problema);
  }
  e.TXID.clear();
  CopiarResultado(d, q);
  if (!d.Divergencia.empty()) throw EPixRespostaException("Cobrança imediata", d.Divergencia);
  if (!d.Problema.IsEmpty()) throw EPixProblemaException("Cobrança imediata", d.Problema);
  return q;
}

TQrCodePIX& GerarLocationPix(TcbTitulo& titulo) {
  TQrCodePIX& q = titulo.QRCodePix();
  TEmissaoQrCode& e = titulo.EmissaoQrCode();
  if (e.Gerar != 1) {
    Esvaziar(q);
    return q;
  }
  TConfiguracaoPix cfg;
  TCobranca cob;
  CopiarConfiguracao(titulo, cfg, cob, true);
  q.IdTX = e.TXID;
  if (!Trim(e.idLocation).empty()) {
    TDadosQrCode d = MontarQrCodeLocation(cfg, cob);
    q.QrCode = d.QrCode;
    q.idLocation = d.idLocation;
    q.Location = d.Location;
    if (!Trim(d.IdTX).empty()) q.IdTX = d.IdTX;
  } else {
    e.TXID.clear();
    TDadosQrCode d = CriarLocationPix(cfg, cob);
    CopiarResultado(d, q);
    if (!d.Divergencia.empty()) throw EPixRespostaException("Criação de location", d.Divergencia);
    if (!d.Problema.IsEmpty()) throw EPixProblemaException("Criação de location", d.Problema);
  }
  return q;
}

TQrCodePIX& ConsultarLocation(TcbTitulo& titulo) {
  TQrCodePIX& q = titulo.QRCodePix();
  TEmissaoQrCode& e = titulo.EmissaoQrCode();
  if (e.Gerar != 1) return q;
  TConfiguracaoPix cfg;
  TCobranca cob;
  CopiarConfiguracao(titulo, cfg, cob, true);
  q.QrCode.clear();
  if (NumeroLocation(e.idLocation) > 0) {
    e.TXID.clear();
    TDadosQrCode d = ConsultarLocationPix(cfg, cob);
    CopiarResultado(d, q);
    if (!d.Divergencia.empty()) throw EPixRespostaException("Consulta de location", d.Divergencia);
    if (!d.Problema.IsEmpty()) throw EPixProblemaException("Consulta de location", d.Problema);
  }
  return q;
}

std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId(TcbTitulo& titulo) {
  auto result = std::make_unique<TConsultaImediata>();
  TQrCodePIX& q = titulo.QRCodePix();
  TEmissaoQrCode& e = titulo.EmissaoQrCode();
  if (e.Gerar != 1) return result;
  TConfiguracaoPix cfg;
  TCobranca cob;
  CopiarConfiguracao(titulo, cfg, cob, true);
  q.QrCode.clear();
  if (NumeroLocation(e.idLocation) > 0) {
    e.TXID.clear();
    TDadosQrCode d = ConsultarLocationPix(cfg, cob);
    CopiarResultado(d, q);
    if (!d.Divergencia.empty()) throw EPixRespostaException("Consulta de location", d.Divergencia);
    if (!d.Problema.IsEmpty()) throw EPixProblemaException("Consulta de location", d.Problema);
    result->ConsultaJson = d.IdTX;
  }
  result->QrCodePIX = q;
  if (!q.IdTX.empty()) {
    cob.QR_TXID = q.IdTX;
    e.TXID = q.IdTX;
    TDadosPagamento pagamento;
    TPIXProblema problema;
    if (!ConsultarCobrancaImediataPix(cfg, cob, pagamento, result->CobCompleta, &problema) &&
        BancoComPSP(cfg))
      throw EPixProblemaException("Consulta da cobrança imediata", problema);
    result->RetornoJson = result->CobCompleta.AsJSON();
    result->DadosPagamento.endToEndId = pagamento.endToEndId;
    result->DadosPagamento.Valor = pagamento.Valor;
    result->DadosPagamento.DataHora = pagamento.DataHora;
    result->DadosPagamento.Status = pagamento.Status;
    result->DadosPagamento.Retorno = pagamento.Retorno;
  }
  return result;
}
