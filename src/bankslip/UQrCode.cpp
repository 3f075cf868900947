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
  s.valor.original = pix::MoneyFromDouble(cob.ValorOriginal);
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
    out.QrCode = QrDaCobranca(ep.CobVGerada, pixCD);
    out.idLocation = std::to_string(ep.CobVGerada.loc.id);
    out.Location = ep.CobVGerada.loc.location;
    out.IdTX = txid;
  } else {
    out.Problema = ep.Problema();
  }
  return out;
}

bool CancelarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                   TPIXProblema* problema) {
  if (cob.QR_TXID.empty()) return true;
  TPixCD pixCD;
  TPSPItau psp;
  if (!ConfigurarPixCD(cfg, pixCD, psp)) return false;
  TPixEndPointCobV& ep = psp.epCobV();
  ep.CobVRevisada.Clear();
  ep.CobVRevisada.status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  bool ok = ep.RevisarCobranca(cob.QR_TXID);
  if (!ok && problema) *problema = ep.Problema();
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
  s.valor.original = pix::MoneyFromDouble(cob.ValorOriginal);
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
    if (lida && atual.status == stcATIVA) {
      // The active charge serves only when it still asks for this value from this debtor;
      // otherwise it is removed first (its QR is on the earlier slip).
      if (pix::MoneyToText(atual.valor.original) == pix::MoneyToText(s.valor.original) &&
          MesmoDevedor(atual.devedor, s.devedor))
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
      out.QrCode = QrDaCobranca(ep.CobGerada, pixCD);
      out.idLocation = std::to_string(ep.CobGerada.loc.id);
      out.Location = ep.CobGerada.loc.location;
      out.IdTX = txid;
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
  if (BancoComPSP(cfg)) DevedorObrigatorio(cob);  // refused before the previous charge is touched
  if (!cob.QR_TXID.empty() && BancoComPSP(cfg)) {
    // The previous charge's id is kept until the PSP confirms its removal.
    TPIXProblema problema;
    if (!CancelarCobrancaComVencimento(cfg, cob, &problema))
      throw EPixProblemaException("Remoção da cobrança anterior " + cob.QR_TXID, problema);
  }
  e.TXID.clear();
  cob.QR_TXID.clear();
  TDadosQrCode d = CriarCobrancaComVencimento(cfg, cob);
  CopiarResultado(d, q);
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
  q.QrCode.clear();
  TDadosQrCode d = ObterCobrancaImediata(cfg, cob);
  // The previous id stays with the title while its charge may still be payable.
  if (!d.Etapa.empty()) throw EPixProblemaException(d.Etapa, d.Problema);
  e.TXID.clear();
  CopiarResultado(d, q);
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
