#include "pix/PixSchemas.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdio>

using net::JsonValue;

namespace pix {

std::string StatusCobrancaToText(TPIXStatusCobranca s) {
  switch (s) {
    case stcATIVA:
      return "ATIVA";
    case stcCONCLUIDA:
      return "CONCLUIDA";
    case stcREMOVIDA_PELO_USUARIO_RECEBEDOR:
      return "REMOVIDA_PELO_USUARIO_RECEBEDOR";
    case stcREMOVIDA_PELO_PSP:
      return "REMOVIDA_PELO_PSP";
    default:
      return {};
  }
}

TPIXStatusCobranca StatusCobrancaFromText(const std::string& s) {
  for (TPIXStatusCobranca st :
       {stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP})
    if (StatusCobrancaToText(st) == s) return st;
  return stcNENHUM;
}

forms::TDateTime DataHoraFromRFC3339(const std::string& s) {
  if (s.empty()) return 0;
  QDateTime dt = QDateTime::fromString(QString::fromStdString(s), Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(QString::fromStdString(s), Qt::ISODate);
  if (!dt.isValid()) return 0;
  QDateTime local = dt.toLocalTime();
  QDate d = local.date();
  QTime t = local.time();
  return forms::EncodeDate(d.year(), d.month(), d.day()) +
         forms::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

std::string DateToISO(forms::TDateTime d) {
  int y, m, dd;
  forms::DecodeDate(d, y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
  return buf;
}

Money JsonMoney(const JsonValue& obj, const char* name) {
  const JsonValue* v = obj.IsObject() ? obj.Find(name) : nullptr;
  if (!v || v->IsNull()) return 0;
  if (v->IsString()) {
    try {
      return MoneyFromDouble(std::stod(v->AsString()));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return MoneyFromDouble(v->AsFloat());
}

std::string JsonText(const JsonValue& obj, const char* name) {
  const JsonValue* v = obj.IsObject() ? obj.Find(name) : nullptr;
  if (!v || v->IsNull()) return {};
  return v->Text();
}

int64_t JsonInt(const JsonValue& obj, const char* name) {
  const JsonValue* v = obj.IsObject() ? obj.Find(name) : nullptr;
  if (!v || v->IsNull()) return 0;
  if (v->IsString()) {
    try {
      return std::stoll(v->AsString());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return v->AsInteger();
}

}  // namespace pix

using namespace pix;

namespace {
const JsonValue kNull;
const JsonValue& Member(const JsonValue& v, const char* name) {
  const JsonValue* m = v.IsObject() ? v.Find(name) : nullptr;
  return m ? *m : kNull;
}
void AddText(JsonValue& o, const char* name, const std::string& s) {
  if (!s.empty()) o.Add(name, s);
}
}  // namespace

// Problem details --------------------------------------------------------------------------

std::string TPIXProblema::AsJSON() const {
  JsonValue o = JsonValue::Object();
  AddText(o, "type", type);
  AddText(o, "title", title);
  if (status) o.Add("status", status);
  AddText(o, "detail", detail);
  AddText(o, "correlationId", correlationId);
  if (!violacoes.empty()) {
    JsonValue a = JsonValue::Array();
    for (const auto& x : violacoes) {
      JsonValue e = JsonValue::Object();
      e.Add("razao", x.razao);
      e.Add("propriedade", x.propriedade);
      AddText(e, "valor", x.valor);
      a.Push(std::move(e));
    }
    o.Add("violacoes", std::move(a));
  }
  return o.ToString();
}

void TPIXProblema::SetAsJSON(const std::string& json) {
  Clear();
  JsonValue v = JsonValue::Parse(json);
  type = JsonText(v, "type");
  title = JsonText(v, "title");
  status = static_cast<int>(JsonInt(v, "status"));
  detail = JsonText(v, "detail");
  correlationId = JsonText(v, "correlationId");
  const JsonValue& a = Member(v, "violacoes");
  if (a.IsArray())
    for (const auto& e : a.Items())
      violacoes.push_back({JsonText(e, "razao"), JsonText(e, "propriedade"), JsonText(e, "valor")});
}

std::string TPIXProblema::Resumo() const {
  std::string s = std::to_string(status);
  if (!title.empty()) s += " - " + title;
  if (!detail.empty()) s += ": " + detail;
  for (const auto& v : violacoes) s += "\r\n" + v.propriedade + ": " + v.razao;
  return s;
}

// Locations ---------------------------------------------------------------------------------

std::string TPIXLocationCobSolicitada::AsJSON() const {
  JsonValue o = JsonValue::Object();
  AddText(o, "tipoCob", tipoCob);
  return o.ToString();
}

void TPIXLocationCompleta::ReadFrom(const JsonValue& v) {
  Clear();
  id = JsonInt(v, "id");
  location = JsonText(v, "location");
  tipoCob = JsonText(v, "tipoCob");
  criacao = JsonText(v, "criacao");
  txId = JsonText(v, "txid");
}

JsonValue TPIXLocationCompleta::ToJson() const {
  JsonValue o = JsonValue::Object();
  if (id) o.Add("id", id);
  AddText(o, "location", location);
  AddText(o, "tipoCob", tipoCob);
  AddText(o, "criacao", criacao);
  AddText(o, "txid", txId);
  return o;
}

std::string TPIXLocationCompleta::AsJSON() const {
  return ToJson().ToString();
}
void TPIXLocationCompleta::SetAsJSON(const std::string& json) {
  ReadFrom(JsonValue::Parse(json));
}

// Charge parts ------------------------------------------------------------------------------

void TPIXDevedor::ReadFrom(const JsonValue& v) {
  Clear();
  cpf = JsonText(v, "cpf");
  cnpj = JsonText(v, "cnpj");
  nome = JsonText(v, "nome");
}

JsonValue TPIXDevedor::ToJson() const {
  JsonValue o = JsonValue::Object();
  AddText(o, "cpf", cpf);
  AddText(o, "cnpj", cnpj);
  AddText(o, "nome", nome);
  return o;
}

void TPIXCalendario::ReadFrom(const JsonValue& v) {
  Clear();
  criacao = JsonText(v, "criacao");
  expiracao = static_cast<int>(JsonInt(v, "expiracao"));
  std::string d = JsonText(v, "dataDeVencimento");
  if (d.size() >= 10) {
    forms::TDateTime out = 0;
    if (forms::TryEncodeDate(std::atoi(d.substr(0, 4).c_str()), std::atoi(d.substr(5, 2).c_str()),
                             std::atoi(d.substr(8, 2).c_str()), out))
      dataDeVencimento = out;
  }
  validadeAposVencimento = static_cast<int>(JsonInt(v, "validadeAposVencimento"));
}

JsonValue TPIXCalendario::ToJson() const {
  JsonValue o = JsonValue::Object();
  if (dataDeVencimento != 0) {
    o.Add("dataDeVencimento", DateToISO(dataDeVencimento));
    o.Add("validadeAposVencimento", validadeAposVencimento);
  }
  if (expiracao > 0) o.Add("expiracao", expiracao);
  return o;
}

void TPIXCobValor::ReadFrom(const JsonValue& v) {
  original = JsonMoney(v, "original");
  modalidadeAlteracao = JsonInt(v, "modalidadeAlteracao") != 0;
}

JsonValue TPIXCobValor::ToJson() const {
  JsonValue o = JsonValue::Object();
  o.Add("original", MoneyToText(original));
  o.Add("modalidadeAlteracao", modalidadeAlteracao ? 1 : 0);
  return o;
}

namespace {
void ReadModalidade(const JsonValue& v, TPIXModalidadeValor& m) {
  m.modalidade = static_cast<int>(JsonInt(v, "modalidade"));
  m.valorPerc = JsonMoney(v, "valorPerc");
}
void AddModalidade(JsonValue& o, const char* name, const TPIXModalidadeValor& m) {
  if (m.modalidade == 0) return;
  JsonValue x = JsonValue::Object();
  x.Add("modalidade", m.modalidade);
  x.Add("valorPerc", MoneyToText(m.valorPerc));
  o.Add(name, std::move(x));
}
}  // namespace

void TPIXCobVValor::ReadFrom(const JsonValue& v) {
  *this = TPIXCobVValor();
  original = JsonMoney(v, "original");
  ReadModalidade(Member(v, "multa"), multa);
  ReadModalidade(Member(v, "juros"), juros);
  ReadModalidade(Member(v, "abatimento"), abatimento);
  const JsonValue& d = Member(v, "desconto");
  desconto.modalidade = static_cast<int>(JsonInt(d, "modalidade"));
  desconto.valorPerc = JsonMoney(d, "valorPerc");
  const JsonValue& list = Member(d, "descontoDataFixa");
  if (list.IsArray())
    for (const auto& e : list.Items()) {
      TPIXCalendario c;
      JsonValue dv = JsonValue::Object();
      dv.Add("dataDeVencimento", JsonText(e, "data"));
      c.ReadFrom(dv);
      desconto.descontosDataFixa.push_back({c.dataDeVencimento, JsonMoney(e, "valorPerc")});
    }
}

JsonValue TPIXCobVValor::ToJson() const {
  JsonValue o = JsonValue::Object();
  o.Add("original", MoneyToText(original));
  AddModalidade(o, "multa", multa);
  AddModalidade(o, "juros", juros);
  AddModalidade(o, "abatimento", abatimento);
  if (desconto.modalidade != 0) {
    JsonValue d = JsonValue::Object();
    d.Add("modalidade", desconto.modalidade);
    if (!desconto.descontosDataFixa.empty()) {
      JsonValue a = JsonValue::Array();
      for (const auto& e : desconto.descontosDataFixa) {
        JsonValue x = JsonValue::Object();
        x.Add("data", DateToISO(e.data));
        x.Add("valorPerc", MoneyToText(e.valorPerc));
        a.Push(std::move(x));
      }
      d.Add("descontoDataFixa", std::move(a));
    } else {
      d.Add("valorPerc", MoneyToText(desconto.valorPerc));
    }
    o.Add("desconto", std::move(d));
  }
  return o;
}

// Charges -----------------------------------------------------------------------------------

template <class Valor>
void TPIXCobCompletaBase<Valor>::SetAsJSON(const std::string& json) {
  Clear();
  JsonValue v = JsonValue::Parse(json);
  calendario.ReadFrom(Member(v, "calendario"));
  txid = JsonText(v, "txid");
  revisao = static_cast<int>(JsonInt(v, "revisao"));
  loc.ReadFrom(Member(v, "loc"));
  location = JsonText(v, "location");
  status = StatusCobrancaFromText(JsonText(v, "status"));
  devedor.ReadFrom(Member(v, "devedor"));
  valor.ReadFrom(Member(v, "valor"));
  chave = JsonText(v, "chave");
  solicitacaoPagador = JsonText(v, "solicitacaoPagador");
  pixCopiaECola = JsonText(v, "pixCopiaECola");
  const JsonValue& list = Member(v, "pix");
  if (list.IsArray())
    for (const auto& e : list.Items())
      pix.push_back({JsonText(e, "endToEndId"), JsonText(e, "txid"), JsonText(e, "horario"),
                     JsonText(e, "infoPagador"), JsonMoney(e, "valor")});
}

template <class Valor>
std::string TPIXCobCompletaBase<Valor>::AsJSON() const {
  JsonValue o = JsonValue::Object();
  JsonValue cal = calendario.ToJson();
  if (!calendario.criacao.empty()) cal.Add("criacao", calendario.criacao);
  o.Add("calendario", std::move(cal));
  AddText(o, "txid", txid);
  o.Add("revisao", revisao);
  if (loc.id || !loc.location.empty()) o.Add("loc", loc.ToJson());
  AddText(o, "location", location);
  AddText(o, "status", StatusCobrancaToText(status));
  if (!devedor.IsEmpty()) o.Add("devedor", devedor.ToJson());
  o.Add("valor", valor.ToJson());
  AddText(o, "chave", chave);
  AddText(o, "solicitacaoPagador", solicitacaoPagador);
  AddText(o, "pixCopiaECola", pixCopiaECola);
  if (!pix.empty()) {
    JsonValue a = JsonValue::Array();
    for (const auto& p : pix) {
      JsonValue x = JsonValue::Object();
      AddText(x, "endToEndId", p.endToEndId);
      AddText(x, "txid", p.txid);
      x.Add("valor", MoneyToText(p.valor));
      AddText(x, "horario", p.horario);
      AddText(x, "infoPagador", p.infoPagador);
      a.Push(std::move(x));
    }
    o.Add("pix", std::move(a));
  }
  return o.ToString();
}

template <class Valor>
std::string TPIXCobSolicitadaBase<Valor>::AsJSON() const {
  JsonValue o = JsonValue::Object();
  JsonValue cal = calendario.ToJson();
  if (cal.Size()) o.Add("calendario", std::move(cal));
  if (!devedor.IsEmpty()) o.Add("devedor", devedor.ToJson());
  o.Add("valor", valor.ToJson());
  o.Add("chave", chave);
  AddText(o, "solicitacaoPagador", solicitacaoPagador);
  return o.ToString();
}

template class TPIXCobCompletaBase<TPIXCobValor>;
template class TPIXCobCompletaBase<TPIXCobVValor>;
template class TPIXCobSolicitadaBase<TPIXCobValor>;
template class TPIXCobSolicitadaBase<TPIXCobVValor>;

std::string TPIXCobVRevisada::AsJSON() const {
  JsonValue o = JsonValue::Object();
  AddText(o, "status", StatusCobrancaToText(status));
  return o.ToString();
}
