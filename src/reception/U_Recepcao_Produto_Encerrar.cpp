#include "reception/U_Recepcao_Produto_Encerrar.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

#include "base/FalhaBanco.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "base/Webhooks.API.Conn.h"
#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "net/Json.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Inconsistencias.h"
#include "reception/Webhooks.API.RecebimentoProdutos.h"

namespace recepcao {

namespace {

std::unique_ptr<db::TQuery> Consulta(const std::vector<std::string>& linhas) {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = "Data_Base";
  q->SQL.Assign(linhas);
  return q;
}

// A guarded write of a call's row applies only while the log has not settled the row itself.
const char* const kNaoResolvida = "   AND NVL(resolve_integracao, 1) <> 0 AND id_resolve_integracao IS NULL";

[[noreturn]] void Advertencia(const std::string& texto) {
  forms::MessageDlg(texto, forms::mtWarning, {forms::mbOK});
  forms::Abort();
}

bool Confirma(const std::string& texto) {
  return forms::MessageDlg(texto, forms::mtConfirmation, forms::mbYesNo) == forms::mrYes;
}

db::TField& Campo(TF_Recepcao_Produto& w, const char* nome) {
  return w.MainTable.FieldByName(nome);
}

// Remembers the row, closes and reopens the list, goes back to the row when it still exists;
// errors of this step are ignored.
void Reabre(TF_Recepcao_Produto& w, const db::Variant& id) {
  try {
    w.MainTable.Close();
    w.MainTable.Open();
    w.MainTable.Locate("ID_RECEPCAO_PRODUTO", id);
  } catch (...) {
  }
  // The line above the grid says at once what this station's own call left pending.
  w.AtualizaNotificacoesPendentes();
}

// Whether the stored reception has reached the end of its process.
bool Finalizada(const db::Variant& id) {
  auto q =
      Consulta({"SELECT data_fim_processo FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id"});
  q->ParamByName("id").SetValue(id);
  q->Open();
  return !q->IsEmpty() && !q->Fields(0).IsNull();
}

// The reception's own change applies only to a row still in the state the operation expects
// (open for the close, closed and not finalized for the undo): a second station's change, or
// the end of the process reached since the list was read, is a miss, not a success.
void AplicaComGuarda(TF_Recepcao_Produto& w, bool encerrando) {
  db::TStrings& modify = w.UPD_MainTable.ModifySQL;
  const std::vector<std::string> antes = modify.Lines();
  modify.Add(encerrando ? "   AND data_encerramento IS NULL"
                        : "   AND data_encerramento IS NOT NULL AND data_fim_processo IS NULL");
  struct Restaura {
    db::TStrings& m;
    const std::vector<std::string>& linhas;
    ~Restaura() { m.Assign(linhas); }
  } restaura{modify, antes};
  try {
    w.MainTable.ApplyUpdates();
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const std::string texto = e.what();
    if (texto.find("changed or deleted by another user") != std::string::npos ||
        (!w.UPD_MainTable.ChangedElsewhereMessage.empty() &&
         texto.find(w.UPD_MainTable.ChangedElsewhereMessage) != std::string::npos)) {
      const db::Variant id = Campo(w, "ID_RECEPCAO_PRODUTO").Value();
      if (!encerrando && Finalizada(id))
        throw forms::Exception(
            "O processo desta recepção já foi finalizado: não é possível desfazer o encerramento.");
      // Said as it happened: another station did this operation already, or it saved the reception
      // since this list read it (the reception is then still as it was, open or closed).
      if (RecepcaoEncerradaNoBanco(id) == encerrando)
        throw forms::Exception(
            encerrando ? "A recepção já foi encerrada por outro usuário. Verifique!"
                       : "O encerramento da recepção já foi desfeito por outro usuário. Verifique!");
      throw forms::Exception(
          std::string("A recepção foi alterada por outro usuário depois de lida nesta estação") +
          (encerrando ? " e não foi encerrada." : " e o encerramento não foi desfeito.") +
          "\rConfira a recepção e tente novamente.");
    }
    throw;
  }
}

// Runs the unit of work: the session's own transaction, or a savepoint of the caller's.
void UnidadeDeTrabalho(const std::function<void()>& trabalho) {
  db::Session& s = DataModule_Library->Database1.GetSession();
  s.Atomically(trabalho);
}

using base::BancoOcupado;
// A database failure as the operator reads it: a busy database says what to do.
std::string TextoFalhaBanco(const std::exception& e) {
  return base::TextoFalha(e);
}

// The close's own columns of a stored reception.
struct Carimbos {
  db::Variant encerramento, usuarioEncerramento, desfaz, usuarioDesfaz, impresso;
};

Carimbos LeCarimbos(const db::Variant& id) {
  auto q = Consulta({"SELECT data_encerramento, usuario_encerramento, data_desfaz_encerramento,",
                     "       usuario_desfaz_encerramento, impresso",
                     "  FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id"});
  q->ParamByName("id").SetValue(id);
  q->Open();
  if (q->IsEmpty()) return {};
  return {q->Fields(0).Value(), q->Fields(1).Value(), q->Fields(2).Value(), q->Fields(3).Value(),
          q->Fields(4).Value()};
}

// The state to put back, kept in the pending call's row (its returned JSON, empty until the
// reply comes) with the station that sent it, so that any station can resolve the call.
net::JsonValue Data(const db::Variant& v) {
  return v.IsNull() ? net::JsonValue() : net::JsonValue(forms::DateTimeToStr(v.AsDateTime()));
}
net::JsonValue Texto(const db::Variant& v) {
  return v.IsNull() ? net::JsonValue() : net::JsonValue(v.AsString());
}
std::string JsonPendente(const Carimbos& c) {
  net::JsonValue anterior = net::JsonValue::Object();
  anterior.Add("data_encerramento", Data(c.encerramento));
  anterior.Add("usuario_encerramento", Texto(c.usuarioEncerramento));
  anterior.Add("data_desfaz_encerramento", Data(c.desfaz));
  anterior.Add("usuario_desfaz_encerramento", Texto(c.usuarioDesfaz));
  anterior.Add("impresso", c.impresso.IsNull() ? net::JsonValue() : net::JsonValue(c.impresso.AsInteger()));
  net::JsonValue doc = net::JsonValue::Object();
  doc.Add("estacao", NomeTerminal() + " (" + UsuarioBanco() + ")");
  doc.Add("anterior", std::move(anterior));
  return doc.ToString();
}
std::optional<Carimbos> LeJsonPendente(const std::string& texto) {
  try {
    const net::JsonValue doc = net::JsonValue::Parse(texto);
    const net::JsonValue* a = doc.IsObject() ? doc.Find("anterior") : nullptr;
    if (!a || !a->IsObject()) return std::nullopt;
    auto data = [&](const char* nome) {
      const net::JsonValue* v = a->Find(nome);
      forms::TDateTime d = 0;
      if (!v || v->IsNull() || !forms::TryStrToDateTime(v->Text(), d)) return db::Variant();
      return db::Variant::DateTime(d);
    };
    auto texto = [&](const char* nome) {
      const net::JsonValue* v = a->Find(nome);
      return !v || v->IsNull() ? db::Variant() : db::Variant(v->Text());
    };
    const net::JsonValue* impresso = a->Find("impresso");
    return Carimbos{data("data_encerramento"), texto("usuario_encerramento"),
                    data("data_desfaz_encerramento"), texto("usuario_desfaz_encerramento"),
                    !impresso || impresso->IsNull() ? db::Variant() : db::Variant(impresso->AsInteger())};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A notification recorded with the reception's change, and what came of sending it.
struct TNotificacao {
  db::Variant idRecepcao;
  bool encerramento = true;
  TConexao::TChamada chamada;
  std::string documento;
  std::optional<Carimbos> anterior;
  TConexao::TLeitura leitura;
  // A call sent again after it went unanswered: the outside ERP may hold the first one.
  bool reenvio = false;
  // A refused resend whose change the operator keeps: the call stays unanswered.
  bool mantemPendente = false;
  // A refused resend the supervisor settled as delivered: who said so, and when (server time).
  std::string confirmadoPor, confirmadoEm;
};

// The outcomes this station could not write yet (a busy database): written again before the
// next close or undo, and by the list's timer, until they are (or another station resolved the
// call meanwhile). Until then the call's row says the reception is pending. Each change of the
// list is kept at once on the station's disk too (GuardaDevidas), so that an exit, a crash or a
// power cut loses none: the next start at this station writes them first (RetomaDevidas).
std::vector<TNotificacao>& Devidas() {
  static std::vector<TNotificacao> devidas;
  return devidas;
}
// Counts the changes of the list, so that what the operator was told at the exit is not told
// again while nothing changed.
unsigned& GeracaoDevidas() {
  static unsigned geracao = 0;
  return geracao;
}

// The station's file of owed outcomes for this database, in the library's temporary folder (a
// private folder of the user's own, kept from run to run): named by the database and the
// station, which it also holds. Empty when the library has no database.
std::string ArquivoDevidas(std::string* banco = nullptr) {
  db::TDatabase* base = db::TDatabase::Find("Data_Base");
  if (!base || !base->Connected()) return {};
  const std::string caminho = base->GetSession().Path();
  if (banco) *banco = caminho;
  uint64_t h = 1469598103934665603ULL;  // FNV-1a of the database and the station
  for (unsigned char c : caminho + "\n" + NomeTerminal()) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char nome[64];
  std::snprintf(nome, sizeof nome, "notificacoes-devidas-%016llx.json", static_cast<unsigned long long>(h));
  return PastaTemporaria() + nome;
}

const char* NomeDesfecho(TConexao::TDesfecho d) {
  switch (d) {
    case TConexao::TDesfecho::Aceita:
      return "aceita";
    case TConexao::TDesfecho::SemResposta:
      return "sem_resposta";
    case TConexao::TDesfecho::Recusada:
      break;
  }
  return "recusada";
}

net::JsonValue DevidaEmJson(const TNotificacao& n) {
  net::JsonValue c = net::JsonValue::Object();
  c.Add("id", static_cast<int64_t>(n.chamada.id));
  c.Add("recurso", n.chamada.recurso.IsNull()
                       ? net::JsonValue()
                       : net::JsonValue(static_cast<int64_t>(n.chamada.recurso.AsFloat())));
  c.Add("identificador", n.chamada.identificador);
  c.Add("chave", n.chamada.chave);
  c.Add("situacao", n.chamada.situacao);
  c.Add("timestamp", n.chamada.timestamp);
  net::JsonValue v = net::JsonValue::Object();
  v.Add("id_recepcao", static_cast<int64_t>(n.idRecepcao.AsFloat()));
  v.Add("encerramento", n.encerramento);
  v.Add("chamada", std::move(c));
  v.Add("pendente", n.anterior ? net::JsonValue(JsonPendente(*n.anterior)) : net::JsonValue());
  v.Add("desfecho", NomeDesfecho(n.leitura.desfecho));
  v.Add("situacao", n.leitura.situacao.situacao);
  v.Add("ultima_mensagem", n.leitura.situacao.ultimaMensagem);
  v.Add("resolve", n.leitura.situacao.pendente);
  v.Add("motivo", n.leitura.motivo);
  v.Add("retorno", n.leitura.retorno);
  v.Add("mensagem_log", n.leitura.mensagemLog);
  v.Add("status", n.leitura.status);
  v.Add("reenvio", n.reenvio);
  v.Add("mantem_pendente", n.mantemPendente);
  return v;
}

std::optional<TNotificacao> DevidaDeJson(const net::JsonValue& v) {
  const net::JsonValue* c = v.IsObject() ? v.Find("chamada") : nullptr;
  if (!c || !c->IsObject()) return std::nullopt;
  const auto texto = [](const net::JsonValue& o, const char* nome) {
    const net::JsonValue* m = o.Find(nome);
    return m && !m->IsNull() ? m->Text() : std::string();
  };
  const auto inteiro = [](const net::JsonValue& o, const char* nome) {
    const net::JsonValue* m = o.Find(nome);
    return m && !m->IsNull() ? m->AsInteger() : int64_t{0};
  };
  TNotificacao n;
  n.idRecepcao = db::Variant(inteiro(v, "id_recepcao"));
  n.encerramento = inteiro(v, "encerramento") != 0;
  n.chamada.id = static_cast<double>(inteiro(*c, "id"));
  if (const net::JsonValue* r = c->Find("recurso"); r && !r->IsNull())
    n.chamada.recurso = db::Variant(r->AsInteger());
  n.chamada.identificador = texto(*c, "identificador");
  n.chamada.chave = texto(*c, "chave");
  n.chamada.situacao = texto(*c, "situacao");
  n.chamada.timestamp = texto(*c, "timestamp");
  if (n.chamada.id <= 0) return std::nullopt;
  if (const std::string pendente = texto(v, "pendente"); !pendente.empty())
    n.anterior = LeJsonPendente(pendente);
  const std::string desfecho = texto(v, "desfecho");
  n.leitura.desfecho = desfecho == "aceita"         ? TConexao::TDesfecho::Aceita
                       : desfecho == "sem_resposta" ? TConexao::TDesfecho::SemResposta
                                                    : TConexao::TDesfecho::Recusada;
  n.leitura.situacao.situacao = texto(v, "situacao");
  n.leitura.situacao.ultimaMensagem = texto(v, "ultima_mensagem");
  n.leitura.situacao.pendente = static_cast<int>(inteiro(v, "resolve"));
  n.leitura.motivo = texto(v, "motivo");
  n.leitura.retorno = texto(v, "retorno");
  n.leitura.mensagemLog = texto(v, "mensagem_log");
  n.leitura.status = static_cast<int>(inteiro(v, "status"));
  n.reenvio = inteiro(v, "reenvio") != 0;
  n.mantemPendente = inteiro(v, "mantem_pendente") != 0;
  return n;
}

// Keeps the list on the station's disk (a new file put in place of the old one at once; none
// when nothing is owed). A disk that refuses it leaves the list in memory only.
void GuardaDevidas() {
  ++GeracaoDevidas();
  std::string banco;
  const std::string arquivo = ArquivoDevidas(&banco);
  if (arquivo.empty()) return;
  if (Devidas().empty()) {
    ::unlink(arquivo.c_str());
    return;
  }
  net::JsonValue lista = net::JsonValue::Array();
  for (const TNotificacao& n : Devidas()) lista.Push(DevidaEmJson(n));
  net::JsonValue doc = net::JsonValue::Object();
  doc.Add("banco", banco);
  doc.Add("estacao", NomeTerminal());
  doc.Add("devidas", std::move(lista));
  const std::string texto = doc.ToString();
  const std::string novo = arquivo + ".novo";
  const int fd = ::open(novo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool escrito = true;
  for (size_t feito = 0; escrito && feito < texto.size();) {
    const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
    if (n > 0)
      feito += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      escrito = false;
  }
  escrito = ::fsync(fd) == 0 && escrito;
  escrito = ::close(fd) == 0 && escrito;
  if (!escrito || ::rename(novo.c_str(), arquivo.c_str()) != 0) ::unlink(novo.c_str());
}

// Reads back what an earlier run at this station kept for this database (added to what this run
// owes, once each).
void RetomaDevidas() {
  std::string banco;
  const std::string arquivo = ArquivoDevidas(&banco);
  if (arquivo.empty()) return;
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  std::string texto;
  char bloco[4096];
  for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    texto.append(bloco, static_cast<size_t>(n));
  }
  ::close(fd);
  try {
    const net::JsonValue doc = net::JsonValue::Parse(texto);
    const net::JsonValue* b = doc.IsObject() ? doc.Find("banco") : nullptr;
    const net::JsonValue* e = doc.IsObject() ? doc.Find("estacao") : nullptr;
    const net::JsonValue* lista = doc.IsObject() ? doc.Find("devidas") : nullptr;
    if (!b || b->Text() != banco || !e || e->Text() != NomeTerminal() || !lista || !lista->IsArray()) return;
    for (const net::JsonValue& v : lista->Items()) {
      auto n = DevidaDeJson(v);
      if (!n) continue;
      const bool ja = std::any_of(Devidas().begin(), Devidas().end(),
                                  [&](const TNotificacao& d) { return d.chamada.id == n->chamada.id; });
      if (!ja) Devidas().push_back(std::move(*n));
    }
  } catch (const std::exception&) {
    // An unreadable file (cut by a power failure before its rename) holds nothing to write.
  }
}

enum class Gravacao { Gravada, Alheia, ForaDoEstado };

// Puts the reception's close columns back as they were before a refused notification. The
// pending call kept every other road off the reception, so it is still as the notification left
// it; a row that is not (the close undone, the process finalized elsewhere) is left alone.
bool RestauraCarimbos(const TNotificacao& n) {
  const Carimbos& c = *n.anterior;
  auto q =
      Consulta({"UPDATE veska_ven.recepcao_produto",
                "   SET data_encerramento = :encerramento, usuario_encerramento = :usuario_encerramento,",
                "       data_desfaz_encerramento = :desfaz, usuario_desfaz_encerramento = :usuario_desfaz,",
                "       impresso = :impresso", " WHERE id_recepcao_produto = :id",
                n.encerramento ? "   AND data_encerramento IS NOT NULL AND data_fim_processo IS NULL"
                               : "   AND data_encerramento IS NULL"});
  q->ParamByName("encerramento").SetValue(c.encerramento);
  q->ParamByName("usuario_encerramento").SetValue(c.usuarioEncerramento);
  q->ParamByName("desfaz").SetValue(c.desfaz);
  q->ParamByName("usuario_desfaz").SetValue(c.usuarioDesfaz);
  q->ParamByName("impresso").SetValue(c.impresso);
  q->ParamByName("id").SetValue(n.idRecepcao);
  q->ExecSQL();
  return q->RowsAffected() == 1;
}

// The call's row as it reads now, when it is still pending (in progress or unanswered, at this
// station or at one that took it over).
std::optional<TConexao::TChamada> ChamadaPendente(const TConexao::TChamada& c) {
  auto q = Consulta({"SELECT l.situacao, l.timestamp_log FROM veska_mat.integracao_log l",
                     " WHERE l.id_integracao_log = :id AND " + CondicaoChamadaPendente("l")});
  q->ParamByName("id").SetAsFloat(c.id);
  q->Open();
  if (q->IsEmpty()) return std::nullopt;
  TConexao::TChamada atual = c;
  atual.situacao = q->Fields(0).AsString();
  atual.timestamp = q->Fields(1).AsString();
  return atual;
}

// Writes what came of a notification in one unit: accepted, its log row; refused, the
// reception put back and its log row; unanswered (or a refused resend the operator keeps), the
// row marked so (still pending, for the next close or undo to resend). Nothing is written once
// the row is no longer this station's call, but for an acceptance: the outside ERP holds the
// call, so it is written over another station's take-over of it too (whose resend is then a
// duplicate the row no longer waits for), as long as the call is pending.
Gravacao GravaDesfecho(TNotificacao& n) {
  Gravacao resultado = Gravacao::Gravada;
  const bool pendente = n.leitura.desfecho == TConexao::TDesfecho::SemResposta || n.mantemPendente;
  UnidadeDeTrabalho([&] {
    if (pendente) {
      auto q = Consulta({"UPDATE veska_mat.integracao_log",
                         "   SET situacao = :situacao, mensagem_retorno = :mensagem",
                         " WHERE id_integracao_log = :id AND situacao = :situacao_pendente",
                         "   AND timestamp_log = :timestamp_pendente", kNaoResolvida});
      q->ParamByName("situacao").SetAsString(TConexao::kSituacaoSemResposta);
      q->ParamByName("mensagem").SetAsString(n.leitura.motivo);
      q->ParamByName("id").SetAsFloat(n.chamada.id);
      q->ParamByName("situacao_pendente").SetAsString(n.chamada.situacao);
      q->ParamByName("timestamp_pendente").SetAsString(n.chamada.timestamp);
      q->ExecSQL();
      if (q->RowsAffected() != 1) resultado = Gravacao::Alheia;
      return;
    }
    switch (n.leitura.desfecho) {
      case TConexao::TDesfecho::Aceita:
        if (!TConexao::GravaResultadoCompartilhado(n.chamada, n.leitura.situacao, n.leitura.mensagemLog,
                                                   n.leitura.retorno)) {
          const auto atual = ChamadaPendente(n.chamada);
          if (!atual || !TConexao::GravaResultadoCompartilhado(*atual, n.leitura.situacao,
                                                               n.leitura.mensagemLog, n.leitura.retorno))
            resultado = Gravacao::Alheia;
        }
        break;
      case TConexao::TDesfecho::Recusada:
        if (!TConexao::GravaResultadoCompartilhado(n.chamada, n.leitura.situacao, n.leitura.mensagemLog,
                                                   n.leitura.retorno))
          resultado = Gravacao::Alheia;
        else if (!n.anterior || !RestauraCarimbos(n))
          resultado = Gravacao::ForaDoEstado;
        break;
      case TConexao::TDesfecho::SemResposta:
        break;
    }
  });
  if (pendente && resultado == Gravacao::Gravada) n.chamada.situacao = TConexao::kSituacaoSemResposta;
  return resultado;
}

bool Devida(double idLog) {
  for (const TNotificacao& n : Devidas())
    if (n.chamada.id == idLog) return true;
  return false;
}

const char* Operacao(bool encerramento) {
  return encerramento ? "do encerramento" : "do desfazer encerramento";
}

// What the reception is while its notification waits, and what it goes back to.
const char* EstadoPendente(bool encerramento) {
  return encerramento ? "encerrada" : "aberta";
}
const char* EstadoAnterior(bool encerramento) {
  return encerramento ? "aberta" : "encerrada";
}

enum class TDecisao { Volta, Mantem, Entregue };

// What becomes of a resend the outside ERP refused. The first call went unanswered and the
// outside ERP may hold it (and refuse the resend as a duplicate of it): the operator puts the
// change back, keeps the reception pending (the answer Enter gives), or, when the outside ERP has
// the call, a supervisor says so with the login dialog and the call is settled as delivered.
TDecisao DecideReenvioRecusado(TNotificacao& n) {
  const bool enc = n.encerramento;
  const std::string texto =
      "O ERP externo recusou o reenvio da notificação " + std::string(Operacao(enc)) + " desta recepção:\r" +
      n.leitura.motivo +
      "\rO ERP externo já recebeu uma chamada desta recepção: o primeiro envio ficou sem resposta, o ERP "
      "externo pode já tê-lo recebido, e a recusa pode ser por isso. Confira no ERP externo antes de "
      "decidir.\r\r" +
      (enc ? "Deseja desfazer o encerramento desta recepção?" : "Deseja encerrar esta recepção de novo?") +
      "\rSim: a recepção volta a ficar " + EstadoAnterior(enc) + ", como antes." +
      "\rNão: a recepção continua " + EstadoPendente(enc) +
      " e pendente; a notificação pode ser reenviada depois." +
      "\rO ERP externo já tem: o supervisor confirma com o seu login que o ERP externo já tem esta "
      "notificação; ela fica registrada como entregue, com o nome dele, e a recepção continua " +
      EstadoPendente(enc) + ".";
  for (;;) {
    const int resposta = forms::MessageDlgChoices(
        texto, forms::mtConfirmation,
        {{forms::mrYes, "&Sim"}, {forms::mrNo, "&Não"}, {forms::mrIgnore, "O ERP externo &já tem"}},
        forms::mrNo, forms::mrNo);
    if (resposta == forms::mrYes) return TDecisao::Volta;
    if (resposta != forms::mrIgnore) return TDecisao::Mantem;
    TF_Login login;
    login.Direito = kDireitoPesoManual;
    login.ShowModal();
    if (login.MrResult == 6) {
      n.confirmadoPor = login.current_user;
      n.confirmadoEm = forms::DateTimeToStr(DataHoraServidor());
      return TDecisao::Entregue;
    }
    if (login.MrResult != 2)
      forms::MessageDlg("Usuário sem permissão para esta Operação! ", forms::mtError, {forms::mbOK});
  }
}

// Sends a recorded notification (the station shows it waits), writes what came of it and tells
// the operator. After a resend a refusal is not taken as the last word: the outside ERP may hold
// the first call (and refuse the second as a duplicate), so whether the change goes back is the
// operator's to say.
void Notifica(TConexao& conexao, TNotificacao n) {
  try {
    const std::string servico =
        conexao.RetornaNomeServico(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso);
    n.leitura =
        TConexao::LeResposta(conexao.Envia(TRecebimentoProdutos::kNomeApi, "I", servico, n.documento));
  } catch (const std::exception& e) {
    // Nothing went out (the own session or the endpoint's row could not be read).
    n.leitura = {};
    n.leitura.desfecho = TConexao::TDesfecho::Recusada;
    n.leitura.motivo = e.what();
    n.leitura.retorno = TConexao::RetornaJsonErro(e.what()).ToString();
    n.leitura.situacao = TConexao::SituacaoPorStatus(404);
  }
  const std::string operacao = Operacao(n.encerramento);
  if (n.reenvio && n.leitura.desfecho == TConexao::TDesfecho::Recusada) {
    const std::string motivo = n.leitura.motivo;
    switch (DecideReenvioRecusado(n)) {
      case TDecisao::Volta:
        break;
      case TDecisao::Mantem:
        n.mantemPendente = true;
        n.leitura.motivo = "Reenvio recusado pelo ERP externo: " + motivo;
        break;
      case TDecisao::Entregue:
        // Delivered as the supervisor says: the call is settled and the reception stays as it is.
        n.leitura.desfecho = TConexao::TDesfecho::Aceita;
        n.leitura.situacao = TConexao::SituacaoPorStatus(200);
        n.leitura.mensagemLog = "Registrada como entregue por " + n.confirmadoPor + " em " + n.confirmadoEm +
                                " (estação " + NomeTerminal() + "): o ERP externo já tem a notificação " +
                                operacao + ". Reenvio recusado: " + motivo;
        break;
    }
  }
  std::string falha;
  Gravacao gravacao = Gravacao::Gravada;
  try {
    gravacao = GravaDesfecho(n);
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    falha = TextoFalhaBanco(e);
    // Kept first, on the station's disk too, before the operator reads of it.
    Devidas().push_back(n);
    GuardaDevidas();
  }
  const std::string pendente =
      "\rIsso será gravado automaticamente assim que o banco de dados permitir; até lá a recepção aparece "
      "como pendente na lista.";
  if (gravacao == Gravacao::Alheia) {
    forms::MessageDlg(
        "A notificação " + operacao + " desta recepção já foi resolvida por outra estação. Verifique!",
        forms::mtInformation, {forms::mbOK});
    return;
  }
  if (n.mantemPendente) {
    if (!falha.empty()) forms::MessageDlg(falha + pendente, forms::mtWarning, {forms::mbOK});
    return;
  }
  switch (n.leitura.desfecho) {
    case TConexao::TDesfecho::Aceita:
      // Delivered: the reception stays as it is whatever becomes of the log row.
      if (!falha.empty())
        forms::MessageDlg("O ERP externo recebeu a notificação " + operacao +
                              ", mas o log de integração não pôde ser gravado agora:\r" + falha + pendente,
                          forms::mtWarning, {forms::mbOK});
      break;
    case TConexao::TDesfecho::Recusada: {
      std::string mensagem = "Erro ao comunicar com o WebHooks \r" + n.leitura.motivo;
      if (n.reenvio)
        mensagem +=
            "\rEra um reenvio: o ERP externo já recebeu uma chamada desta recepção (o primeiro envio, que "
            "ficou sem resposta).";
      if (!falha.empty())
        mensagem += "\rA recepção não pôde voltar ao estado anterior agora:\r" + falha + pendente;
      else if (gravacao == Gravacao::ForaDoEstado)
        mensagem +=
            "\rA recepção não estava mais no estado da notificação e não foi alterada. Verifique o "
            "encerramento dela!";
      else if (n.reenvio)
        break;  // put back as the operator chose after reading the refusal
      else
        mensagem +=
            std::string("\rA recepção continua ") + EstadoAnterior(n.encerramento) +
            (n.encerramento ? ": o encerramento não foi feito." : ": o encerramento não foi desfeito.") +
            " Resolva o motivo com o responsável pelo ERP externo e tente novamente.";
      forms::MessageDlg(mensagem, forms::mtError, {forms::mbOK});
      break;
    }
    case TConexao::TDesfecho::SemResposta:
      forms::MessageDlg("O ERP externo não respondeu à notificação " + operacao + ":\r" + n.leitura.motivo +
                            "\rA recepção fica " + EstadoPendente(n.encerramento) +
                            " e pendente: nenhuma caixa pode ser incluída, alterada ou excluída até que a "
                            "notificação seja resolvida. Para reenviá-la, clique em \"" +
                            kBotaoReenvio + "\"." + (falha.empty() ? std::string() : "\r" + falha),
                        forms::mtWarning, {forms::mbOK});
      break;
  }
}

// Records the notification of the reception's change in the unit that applies it: the pending
// call's row holds the document (built from the stored reception inside the unit, so that no box
// can differ) and the state to put back.
TNotificacao RegistraNotificacao(TConexao& conexao, const db::Variant& id, bool encerrando,
                                 const Carimbos& antes) {
  TNotificacao n;
  n.idRecepcao = id;
  n.encerramento = encerrando;
  n.anterior = antes;
  const std::string chave = ChaveNotificacao(id);
  TRecebimentoProdutos modulo;
  try {
    n.documento = modulo.MontaDocumento(chave, "N", encerrando ? "I" : "D").ToString();
  } catch (const std::exception& e) {
    throw forms::Exception("Erro ao comunicar com o WebHooks \r" + std::string(e.what()));
  }
  const std::string servico =
      conexao.RetornaNomeServico(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso);
  TConexao::TRegistro registro;
  // The server's time, which every station reads alike, tells how long the call has been going.
  registro.timestamp = forms::DateTimeToStr(DataHoraServidor());
  registro.mensagem = "Aguardando a resposta do ERP externo (estação " + NomeTerminal() + ")";
  registro.retorno = JsonPendente(antes);
  n.chamada =
      conexao.RegistraChamadaCompartilhada(servico, TConexao::RetornaTipoOperacao(encerrando ? "I" : "D"),
                                           TRecebimentoProdutos::kNomeApi, n.documento, chave, registro);
  if (n.chamada.id == 0)
    throw forms::Exception("Erro ao comunicar com o WebHooks \rRecurso de integração não localizado.");
  return n;
}

// Another station's notification stands on the reception (read inside the unit).
class ENotificacaoPendente : public forms::Exception {
 public:
  using forms::Exception::Exception;
};

// Differences that appeared since the review (read inside the unit): the close is refused.
class EHistoricoNovo : public forms::Exception {
 public:
  using forms::Exception::Exception;
};

// The history generated again inside the close's unit: a box another station recorded (or took
// out) after the review opened is a difference that nobody justified. Raises EHistoricoNovo
// naming them; the unit's rollback takes the new history back too (the next close generates it
// again and opens the review).
void ConfereHistoricoNaUnidade(double idRecepcao) {
  auto bloco = Consulta(
      {" BEGIN /*PRG #314*/ ",
       "veska_ven.pkg_historico_recepcao_produto.gera_historico_recepcao(:id_recepcao_produto);", " END; "});
  bloco->ParamByName("id_recepcao_produto").SetAsFloat(idRecepcao);
  bloco->ExecSQL();
  auto q = Consulta({"SELECT i.numero_caixa, p.codigo_produto, i.peso, c.numero_caixa caixa_esperada",
                     "  FROM veska_ven.historico_recepcao_produto h, veska_ven.item_recepcao_produto i,",
                     "       veska_ven.produto p, veska_ven.consistencia_item_recepcao c",
                     " WHERE h.id_recepcao_produto = :id AND NVL(h.justificado, 0) = 0",
                     "   AND i.id_item_recepcao_produto(+) = h.id_item_recepcao_produto",
                     "   AND p.sequencial_produto(+) = i.sequencial_produto",
                     "   AND c.id_consistencia_item_recepcao(+) = h.id_consistencia_item_recepcao",
                     " ORDER BY h.id_historico_recepcao_produto"});
  q->ParamByName("id").SetAsFloat(idRecepcao);
  q->Open();
  if (q->IsEmpty()) return;
  constexpr int kNomeadas = 10;
  std::string linhas;
  int n = 0;
  for (q->First(); !q->Eof(); q->Next(), ++n) {
    if (n == kNomeadas) continue;
    if (!q->Fields(0).IsNull())
      linhas += "\rCaixa " + q->Fields(0).AsString() + " (produto " + q->Fields(1).AsString() + ", " +
                forms::FormatFloat("#,##0.000", q->Fields(2).AsFloat()) + " kg), recebida fora do documento.";
    else if (!q->Fields(3).IsNull())
      linhas += "\rCaixa " + q->Fields(3).AsString() + " do documento, não recebida.";
    else
      linhas += "\rUma diferença sem caixa identificada.";
  }
  if (n > kNomeadas) linhas += "\rE mais " + std::to_string(n - kNomeadas) + ".";
  throw EHistoricoNovo(
      "A recepção não foi encerrada: depois que a revisão das inconsistências foi aberta, outra estação "
      "incluiu ou retirou caixas, e estas diferenças ainda não foram justificadas:" +
      linhas + "\rEncerre a recepção de novo para revisá-las.");
}

// The pallet close, the reception's change, the outside ERP and the record of the notification
// go in one short unit, committed before the notification is sent: no write lock is held while
// the endpoint answers, and meanwhile every station finds the reception pending (no box goes in,
// out or changes, nobody closes or undoes it). The endpoint's answer then settles it: accepted,
// the change stands; refused, the reception goes back to its state before the call; unanswered,
// it stays pending until the next close or undo resends the call. The closed pallets and the
// outside ERP's call stay whatever the answer, as after any later failure.
void Conclui(TF_Recepcao_Produto& w, bool encerrando, const std::vector<double>& pallets) {
  const db::Variant id = Campo(w, "ID_RECEPCAO_PRODUTO").Value();
  const std::string idTexto = Campo(w, "ID_RECEPCAO_PRODUTO").AsString();
  const bool notifica =
      RecursoIntegracaoConfigurado(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso);
  std::function<void()> aposPallets;
  bool recusa = false;
  std::optional<TNotificacao> notificacao;
  // The client (and its own session) first: nothing is changed when it cannot be had.
  std::unique_ptr<TConexao> conexao;
  if (notifica) {
    try {
      conexao = std::make_unique<TConexao>();
    } catch (const std::exception& e) {
      w.MainTable.CancelUpdates();
      Reabre(w, id);
      forms::MessageDlg("Erro ao comunicar com o WebHooks \r" + std::string(e.what()), forms::mtError,
                        {forms::mbOK});
      return;
    }
  }
  try {
    UnidadeDeTrabalho([&] {
      if (notifica)
        if (auto p = NotificacaoPendente(id)) throw ENotificacaoPendente(TextoNotificacaoPendente(*p));
      const Carimbos antes = LeCarimbos(id);
      if (encerrando) {
        const std::string documento = Campo(w, "TIPO_DOCUMENTO").AsString();
        if (documento == "N" || documento == "R") ConfereHistoricoNaUnidade(id.AsFloat());
      }
      if (!pallets.empty() && PalletsEncerramento().Fecha) aposPallets = PalletsEncerramento().Fecha(pallets);
      AplicaComGuarda(w, encerrando);
      if (IntegracaoProtheusAtiva() &&
          !ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, idTexto, encerrando ? 0 : 2, "")) {
        recusa = true;
        forms::Abort();
      }
      if (notifica) notificacao = RegistraNotificacao(*conexao, id, encerrando, antes);
    });
  } catch (const ENotificacaoPendente& e) {
    w.MainTable.CancelUpdates();
    Reabre(w, id);
    forms::MessageDlg(e.Message(), forms::mtWarning, {forms::mbOK});
    return;
  } catch (const EHistoricoNovo& e) {
    w.MainTable.CancelUpdates();
    Reabre(w, id);
    forms::MessageDlg(e.Message(), forms::mtWarning, {forms::mbOK});
    return;
  } catch (const std::exception& e) {
    w.MainTable.CancelUpdates();
    Reabre(w, id);
    if (recusa) return;
    if (BancoOcupado(e)) {
      forms::MessageDlg(std::string(encerrando ? "Não foi possível encerrar a recepção: "
                                               : "Não foi possível desfazer o encerramento da recepção: ") +
                            TextoFalhaBanco(e),
                        forms::mtError, {forms::mbOK});
      return;
    }
    // A failed apply (or any other failure of the unit) is raised once: the error dialog shows it.
    throw;
  }
  w.MainTable.CommitUpdates();
  if (aposPallets) {
    try {
      aposPallets();
    } catch (...) {
      Reabre(w, id);
      throw;
    }
  }
  if (notificacao) Notifica(*conexao, std::move(*notificacao));
  w.MainTableAfterScroll();
  Reabre(w, id);
}

// The next close or undo of a reception whose notification is pending resolves it first: in
// progress at a station, it waits; unanswered (or cut short by a station that died), it is sent
// again as it was and settled by the answer.
void ResolvePendente(TF_Recepcao_Produto& w, const TNotificacaoPendente& p) {
  const db::Variant id = Campo(w, "ID_RECEPCAO_PRODUTO").Value();
  if (Devida(p.idLog)) {
    forms::MessageDlg("A resposta do ERP externo à notificação " + std::string(Operacao(p.encerramento)) +
                          " desta recepção ainda não pôde ser gravada:\r" + base::kBancoOcupado,
                      forms::mtWarning, {forms::mbOK});
    return;
  }
  if (p.emCurso) {
    forms::MessageDlg(TextoNotificacaoPendente(p), forms::mtWarning, {forms::mbOK});
    return;
  }
  if (!Confirma("A notificação " + std::string(Operacao(p.encerramento)) +
                " desta recepção ao ERP externo ficou sem resposta (enviada em " + p.timestamp + ")." +
                " O ERP externo pode já tê-la recebido: se recusar o reenvio, você decide o que fazer com a "
                "recepção.\r\rDeseja reenviá-la agora ?"))
    return;
  std::unique_ptr<TConexao> conexao;
  try {
    conexao = std::make_unique<TConexao>();
  } catch (const std::exception& e) {
    forms::MessageDlg("Erro ao comunicar com o WebHooks \r" + std::string(e.what()), forms::mtError,
                      {forms::mbOK});
    return;
  }
  TNotificacao n;
  n.idRecepcao = id;
  n.encerramento = p.encerramento;
  n.reenvio = true;
  n.documento = p.envio;
  n.anterior = LeJsonPendente(p.pendente);
  n.chamada = {p.idLog,
               p.recurso,
               p.identificador,
               p.chave,
               TConexao::kSituacaoEmAndamento,
               forms::DateTimeToStr(DataHoraServidor())};
  // The call is taken over only while it still reads as it was read: one station resends it.
  bool tomada = false;
  try {
    UnidadeDeTrabalho([&] {
      // The same state to put back, now with this station as the sender.
      net::JsonValue pendente = net::JsonValue::Object();
      pendente.Add("estacao", NomeTerminal() + " (" + UsuarioBanco() + ")");
      try {
        const net::JsonValue lido = net::JsonValue::Parse(p.pendente);
        if (const net::JsonValue* a = lido.IsObject() ? lido.Find("anterior") : nullptr)
          pendente.Add("anterior", *a);
      } catch (const std::exception&) {
      }
      auto q = Consulta(
          {"UPDATE veska_mat.integracao_log",
           "   SET situacao = :situacao, timestamp_log = :timestamp, mensagem_retorno = :mensagem,",
           "       json_retorno = :pendente", " WHERE id_integracao_log = :id AND situacao = :situacao_lida",
           "   AND timestamp_log = :timestamp_lido", kNaoResolvida});
      q->ParamByName("situacao").SetAsString(n.chamada.situacao);
      q->ParamByName("timestamp").SetAsString(n.chamada.timestamp);
      q->ParamByName("mensagem")
          .SetAsString("Aguardando a resposta do ERP externo (estação " + NomeTerminal() + ")");
      q->ParamByName("pendente").SetAsString(pendente.ToString());
      q->ParamByName("id").SetAsFloat(p.idLog);
      q->ParamByName("situacao_lida").SetAsString(p.situacao);
      q->ParamByName("timestamp_lido").SetAsString(p.timestamp);
      q->ExecSQL();
      tomada = q->RowsAffected() == 1;
    });
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    forms::MessageDlg(TextoFalhaBanco(e), forms::mtError, {forms::mbOK});
    return;
  }
  if (!tomada) {
    forms::MessageDlg(
        "A notificação desta recepção está sendo resolvida por outra estação. Aguarde e tente "
        "novamente.",
        forms::mtInformation, {forms::mbOK});
    Reabre(w, id);
    return;
  }
  Notifica(*conexao, std::move(n));
  Reabre(w, id);
}

// The reception a close or undo question acts on, named in it: the list's current row is the one
// the operator sees chosen, and the question says which it is.
std::string DaRecepcao(TF_Recepcao_Produto& w) {
  return " da recepção " + forms::FormatFloat("0", Campo(w, "ID_RECEPCAO_PRODUTO").AsFloat());
}

void Encerra(TF_Recepcao_Produto& w) {
  if (!Confirma("Confirma encerramento" + DaRecepcao(w) + " ?")) return;
  const double id = Campo(w, "ID_RECEPCAO_PRODUTO").AsFloat();
  // The invoice key of the divergence check: nothing of this system sets it, so the check stays
  // dormant as it always was.
  const double FSequencialNotaEntrada = 0;
  if (FSequencialNotaEntrada != 0) VerificaDivergenciaNota(FSequencialNotaEntrada);
  std::vector<double> pallets;
  if (PalletsEncerramento().Abertos) pallets = PalletsEncerramento().Abertos(id);
  if (!pallets.empty()) {
    std::string ids;
    for (double p : pallets) ids += forms::FloatToStr(p) + ", ";
    ids.resize(ids.size() - 2);
    if (!Confirma("Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: " + ids + "." +
                  "\r\r" + "Deseja encerrá-los agora ?"))
      return;
  }
  if (!VerificaSeExisteJustificativa(w, id)) RevisaInconsistencias(w);
  if (!PermiteEncerrar(w, id, "ENCERRAR")) return;
  VerificaEtiquetasIncompletas(id);
  if (!ConfirmaEncerramentoComEtiquetasDevidas(id)) return;
  // The row's change and its checks before post: a refusal aborts with the row in editing.
  w.MainTable.Edit();
  Campo(w, "Data Encerramento").SetAsDateTime(DataHoraServidor());
  Campo(w, "Usuário Encerramento").SetAsString(UsuarioBanco());
  Campo(w, "Data Desfaz Encerramento").Clear();
  Campo(w, "Usuario Desfaz Encerramento").Clear();
  w.MainTable.Post();
  Conclui(w, true, pallets);
}

void Desfaz(TF_Recepcao_Produto& w) {
  if (!Confirma("Confirma desfazer encerramento" + DaRecepcao(w) + " ?")) return;
  const double id = Campo(w, "ID_RECEPCAO_PRODUTO").AsFloat();
  if (Campo(w, "TIPO_DOCUMENTO").AsString() == "N") {
    // The invoice of the reception's entity as a supplier: its supplier codes are those of the
    // supplier table that point to the entity (a supplier's code need not be its entity's).
    auto q =
        Consulta({"SELECT n.situacao, p.recepcao_fisica",
                  "  FROM veska_ven.recepcao_produto r, veska_mat.fornecedor f, veska_mat.nota_entrada n,",
                  "       veska_mat.nota_entrada_parametros p", " WHERE r.id_recepcao_produto = :id",
                  "   AND f.id_entidade = r.id_entidade", "   AND n.codigo_fornecedor = f.codigo_fornecedor",
                  "   AND n.nota_entrada = r.numero_nota_entrada", "   AND n.serie = r.serie",
                  "   AND p.codigo_empresa(+) = r.codigo_empresa"});
    q->ParamByName("id").SetAsFloat(id);
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
      if (q->Fields(0).AsString() == "F" && q->Fields(1).AsString() == "O")
        Advertencia("Não é possível desfazer o Encerramento, pois a Nota de Entrada já esta Fechada!");
  }
  if (!PermiteEncerrar(w, id, "DESFAZER")) return;
  w.MainTable.Edit();
  Campo(w, "Data Encerramento").Clear();
  Campo(w, "Usuário Encerramento").Clear();
  Campo(w, "Data Desfaz Encerramento").SetAsDateTime(DataHoraServidor());
  Campo(w, "Usuario Desfaz Encerramento").SetAsString(UsuarioBanco());
  Campo(w, "IMPRESSO").SetAsInteger(0);
  w.MainTable.Post();
  Conclui(w, false, {});
}

}  // namespace

TPalletsEncerramento PalletsPadrao() {
  TPalletsEncerramento p;
  p.Abertos = [](double idRecepcao) {
    auto q =
        Consulta({"SELECT DISTINCT p.id_pallet, it.id_recepcao_produto, prod.codigo_produto, prod.descricao",
                  "  FROM veska_pcp.pallet p, veska_ven.item_recepcao_produto it, veska_ven.produto prod",
                  " WHERE it.id_recepcao_produto = :id", "   AND p.id_pallet = it.id_pallet",
                  "   AND p.situacao = 'I'", "   AND prod.sequencial_produto = it.sequencial_produto",
                  " ORDER BY p.id_pallet, prod.codigo_produto"});
    q->ParamByName("id").SetAsFloat(idRecepcao);
    q->Open();
    std::vector<double> ids;
    for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->Fields(0).AsFloat());
    return ids;
  };
  p.Fecha = [](const std::vector<double>& ids) -> std::function<void()> {
    // The ids are the pallet table's own numbers, written by this routine.
    std::string lista;
    for (double id : ids) lista += (lista.empty() ? "" : ", ") + forms::FloatToStr(id);
    auto q = Consulta(
        {"UPDATE veska_pcp.pallet SET situacao = 'C' WHERE " + FiltroListaPallets("id_pallet", lista)});
    q->ExecSQL();
    return nullptr;
  };
  return p;
}

TPalletsEncerramento& PalletsEncerramento() {
  static TPalletsEncerramento pallets = PalletsPadrao();
  return pallets;
}

namespace {
// A close or undo is running on this station: the list's timer leaves the owed outcomes to it.
bool emOperacao = false;

// The session's busy time-out for a scope.
class TEsperaSessao {
 public:
  TEsperaSessao(db::Session& sessao, int ms) : sessao_(sessao), antes_(sessao.BusyTimeout()) {
    sessao.SetBusyTimeout(ms);
  }
  ~TEsperaSessao() { sessao_.SetBusyTimeout(antes_); }
  TEsperaSessao(const TEsperaSessao&) = delete;
  TEsperaSessao& operator=(const TEsperaSessao&) = delete;

 private:
  db::Session& sessao_;
  int antes_;
};
}  // namespace

bool GravaNotificacoesDevidas(TEsperaBanco espera) {
  static bool gravando = false;
  if (gravando || emOperacao || Devidas().empty()) return false;
  db::Session& sessao = DataModule_Library->Database1.GetSession();
  // A timer's try leaves the session to whoever uses it now (a label batch waiting for the
  // database holds it) and never joins a unit another routine has open (a weighing window's):
  // its rollback would undo the outcome. The next try comes soon.
  std::unique_lock<std::recursive_mutex> uso(sessao.Mutex(), std::defer_lock);
  std::optional<TEsperaSessao> semEspera;
  if (espera == TEsperaBanco::Nenhuma) {
    if (!uso.try_lock() || sessao.InTransaction()) return false;
    semEspera.emplace(sessao, 0);
  }
  gravando = true;
  struct Fim {
    ~Fim() { gravando = false; }
  } fim;
  bool gravou = false;
  auto& devidas = Devidas();
  for (size_t i = 0; i < devidas.size();) {
    try {
      GravaDesfecho(devidas[i]);
      devidas.erase(devidas.begin() + static_cast<std::ptrdiff_t>(i));
      gravou = true;
    } catch (const std::exception&) {
      ++i;  // still refused: the next attempt
    }
  }
  if (gravou) GuardaDevidas();
  return gravou;
}

void RetomaNotificacoesDevidas() {
  const size_t antes = Devidas().size();
  RetomaDevidas();
  if (Devidas().size() == antes) return;
  if (!GravaNotificacoesDevidas()) GuardaDevidas();
}

size_t NotificacoesDevidas() {
  return Devidas().size();
}

namespace {
int tentativasAoSair = 3;
}  // namespace

void SetTentativasAoSair(int tentativas) {
  tentativasAoSair = tentativas < 1 ? 1 : tentativas;
}

bool GravaNotificacoesDevidasAoSair() {
  if (Devidas().empty()) return true;
  // What the operator was told when the list closed is not told again by the library's exit.
  static std::optional<unsigned> avisada;
  if (avisada == GeracaoDevidas()) return false;
  {
    forms::HourglassCursor ampulheta;
    // Each try waits the database's busy time-out before it gives up.
    for (int i = 0; i < tentativasAoSair && !Devidas().empty(); ++i) GravaNotificacoesDevidas();
  }
  if (Devidas().empty()) return true;
  avisada = GeracaoDevidas();
  std::string texto =
      "Esta estação não conseguiu gravar o que o ERP externo respondeu (o banco de dados está ocupado por "
      "outra estação):";
  for (const TNotificacao& n : Devidas()) {
    const std::string recepcao = "\rRecepção " + ChaveNotificacao(n.idRecepcao) + ": ";
    const std::string operacao = Operacao(n.encerramento);
    if (n.mantemPendente || n.leitura.desfecho == TConexao::TDesfecho::SemResposta)
      texto += recepcao + "a notificação " + operacao + " ficou sem resposta.";
    else if (n.leitura.desfecho == TConexao::TDesfecho::Aceita)
      texto += recepcao + "o ERP externo ACEITOU a notificação " + operacao +
               ". Não a reenvie: o ERP externo já a tem.";
    else
      texto += recepcao + "o ERP externo recusou a notificação " + operacao +
               "; a recepção deve voltar a ficar " + EstadoAnterior(n.encerramento) + ".";
  }
  texto +=
      "\rIsso fica guardado nesta estação e será gravado assim que o programa for aberto de novo nela. Até "
      "lá a recepção aparece como pendente na lista. Avise o responsável.";
  forms::MessageDlg(texto, forms::mtWarning, {forms::mbOK});
  return false;
}

void EncerraRecepcao(TF_Recepcao_Produto& lista) {
  if (!lista.MainTable.Active() || lista.MainTable.IsEmpty()) return;
  if (GravaNotificacoesDevidas()) Reabre(lista, Campo(lista, "ID_RECEPCAO_PRODUTO").Value());
  emOperacao = true;
  struct Fim {
    ~Fim() { emOperacao = false; }
  } fim;
  if (RecursoIntegracaoConfigurado(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso))
    if (auto pendente = NotificacaoPendente(Campo(lista, "ID_RECEPCAO_PRODUTO").Value())) {
      ResolvePendente(lista, *pendente);
      return;
    }
  if (lista.B_Encerra->text() == QString::fromUtf8(kLegendaReenvio)) {
    // The list read it pending; it was resolved since (another station): what it is now decides.
    const db::Variant id = Campo(lista, "ID_RECEPCAO_PRODUTO").Value();
    Reabre(lista, id);
    lista.MainTableAfterScroll();
    forms::MessageDlg(
        "A notificação desta recepção já foi resolvida por outra estação. Confira a recepção na "
        "lista e tente novamente.",
        forms::mtInformation, {forms::mbOK});
    return;
  }
  if (lista.B_Encerra->text() == QStringLiteral("En&cerrar"))
    Encerra(lista);
  else
    Desfaz(lista);
}

int HistoricoPendente(double idRecepcao) {
  auto q = Consulta({"SELECT COUNT(*) FROM veska_ven.historico_recepcao_produto",
                     " WHERE id_recepcao_produto = :id AND NVL(justificado, 0) = 0"});
  q->ParamByName("id").SetAsFloat(idRecepcao);
  q->Open();
  return static_cast<int>(q->Fields(0).AsInteger());
}

bool PermiteEncerrar(TF_Recepcao_Produto& lista, double v_id_recepcao, const std::string& v_operacao) {
  const std::string documento = Campo(lista, "TIPO_DOCUMENTO").AsString();
  if ((documento == "N" || documento == "R") && v_operacao != "DESFAZER")
    return HistoricoPendente(v_id_recepcao) == 0;
  return true;
}

bool VerificaSeExisteJustificativa(TF_Recepcao_Produto& lista, double v_id_recepcao) {
  const std::string documento = Campo(lista, "TIPO_DOCUMENTO").AsString();
  if (documento != "N" && documento != "R") return true;
  // Outside a transaction the generation is stored at once; inside one the caller opened it
  // joins that unit, which this routine neither commits nor rolls back.
  auto bloco = Consulta(
      {" BEGIN /*PRG #314*/ ",
       "veska_ven.pkg_historico_recepcao_produto.gera_historico_recepcao(:id_recepcao_produto);", " END; "});
  bloco->ParamByName("id_recepcao_produto").SetAsFloat(v_id_recepcao);
  bloco->ExecSQL();
  return HistoricoPendente(v_id_recepcao) <= 0;
}

void VerificaEtiquetasIncompletas(double idRecepcao) {
  auto q = Consulta(
      {"SELECT COUNT(*)", "  FROM veska_ven.item_recepcao_produto it, veska_ven.produto prod",
       " WHERE it.id_recepcao_produto = :id", "   AND prod.sequencial_produto = it.sequencial_produto",
       "   AND nvl(it.incompleta, 0) = 1", "   AND nvl(prod.utiliza_atualizacao_etq_recp, 0) = 1"});
  q->ParamByName("id").SetAsFloat(idRecepcao);
  q->Open();
  if (q->Fields(0).AsInteger() > 0)
    Advertencia(
        "Operação não permitida! Existem existe(m) etiqueta(s) incompleta(s) para esta Recepção. Verifique!");
}

void VerificaDivergenciaNota(double sequencialNotaEntrada) {
  auto q =
      Consulta({"SELECT d.diferenca_peso, d.diferenca_qtde",
                "  FROM TABLE(veska_mat.pkg_nota_entrada.ppl_divergencia_nota(:sequencial_nota_entrada)) d,",
                "       veska_mat.material m", " WHERE m.codigo_material = d.codigo_material",
                "   AND m.aplicacao_direta = 0"});
  q->ParamByName("sequencial_nota_entrada").SetAsFloat(sequencialNotaEntrada);
  q->Open();
  for (q->First(); !q->Eof(); q->Next())
    if (q->Fields(0).AsFloat() != 0 || q->Fields(1).AsFloat() != 0)
      Advertencia("A Nota Entrada está divergente com esta Recepção Física! Verifique!");
}

void EnviaWebhookRecebimento(const std::string& idRecepcao, const std::string& operacao) {
  if (!RecursoIntegracaoConfigurado(TRecebimentoProdutos::kNomeApi, TRecebimentoProdutos::kRecurso)) return;
  TRecebimentoProdutos modulo;
  std::string resultado;
  try {
    resultado = modulo.Post_RecebimentoProdutos(idRecepcao, "N", operacao, "N");
  } catch (const std::exception& e) {
    resultado = e.what();
  }
  if (resultado != "OK") throw forms::Exception("Erro ao comunicar com o WebHooks \r" + resultado);
}

}  // namespace recepcao
