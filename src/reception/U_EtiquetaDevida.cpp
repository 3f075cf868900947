#include "reception/U_EtiquetaDevida.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "base/FalhaBanco.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/FalseWarnings.h"
#include "forms/core/Folders.h"
#include "forms/core/StrUtils.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_EtiquetaDevidaOferta.h"
#include "reception/U_Recepcao_Consulta.h"

namespace recepcao {

namespace {

db::Session& Sessao() {
  return db::TDatabase::Find("Data_Base")->GetSession();
}

db::ParamValues Chave(const TEtiquetaDevida& devida) {
  return {{"item", devida.IdItemRecepcao}, {"gancheira", devida.IdGancheira}, {"pallet", devida.IdPallet}};
}

const char* const kChave =
    "ID_ITEM_RECEPCAO_PRODUTO = :item AND ID_GANCHEIRA = :gancheira AND ID_PALLET = :pallet";

// g++ 12 takes these statements' concatenations for copies out of bounds
// (forms/core/FalseWarnings.h).
KB_FALSE_STRING_BOUNDS_OFF

bool Devida(const TEtiquetaDevida& devida) {
  return !ValorConsulta(std::string("SELECT 1 FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ") + kChave +
                            " AND ROWNUM = 1",
                        Chave(devida))
              .IsNull();
}

// A record made before records named their batch belongs to no batch.
const char* const kSemLote = "-";

// Deletes the label's record that the batch `lote` owns; false when there is none (another batch
// took it over, or its own batch cleared it).
bool Esquece(const TEtiquetaDevida& devida, const std::string& lote) {
  db::ParamValues chave = Chave(devida);
  chave.push_back({"lote", lote});
  return Sessao().Execute(std::string("DELETE FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ") + kChave +
                              " AND NVL(ID_LOTE_ETIQUETA, '" + kSemLote + "') = :lote",
                          chave) > 0;
}

KB_FALSE_STRING_BOUNDS_ON

// The batches of this process that own a record and are still on their way: their labels are not
// offered again here.
struct LotesVivos {
  std::mutex mutex;
  std::multiset<std::string> lotes;
  // The batches of this process that ended without their label reaching the printer: what they
  // owe was not printed. Of any other batch (one of a process that was killed or closed while it
  // sent) nobody knows: its label may or may not have been printed.
  std::set<std::string> falharam;
};

LotesVivos& Vivos() {
  static auto* vivos = new LotesVivos;  // a batch may end while the process exits
  return *vivos;
}

bool Vivo(const std::string& lote) {
  LotesVivos& v = Vivos();
  std::lock_guard lock(v.mutex);
  return v.lotes.count(lote) > 0;
}

bool Falhou(const std::string& lote) {
  LotesVivos& v = Vivos();
  std::lock_guard lock(v.mutex);
  return v.falharam.count(lote) > 0;
}

// The batch that owns a record, named uniquely across the stations' processes; it is on its way
// while the label's batch (or the unit that starts it) holds it.
class Dono {
 public:
  Dono() : lote_(NovoLote()) {
    LotesVivos& v = Vivos();
    std::lock_guard lock(v.mutex);
    v.lotes.insert(lote_);
  }
  // The last holder of the batch lets go: unless it cleared its record, or its label was still
  // on its way when the library's run ended, its label did not print.
  ~Dono() {
    LotesVivos& v = Vivos();
    std::lock_guard lock(v.mutex);
    v.lotes.erase(v.lotes.find(lote_));
    if (!limpou_ && !incerta_) v.falharam.insert(lote_);
  }
  Dono(const Dono&) = delete;
  Dono& operator=(const Dono&) = delete;
  const std::string& Lote() const { return lote_; }
  void Limpou() const { limpou_ = true; }
  void Incerta() const { incerta_ = true; }

 private:
  static std::string NovoLote() {
    std::random_device aleatorio;
    char lote[33];
    std::snprintf(lote, sizeof lote, "%08x%08x%08x%08x", aleatorio(), aleatorio(), aleatorio(), aleatorio());
    return lote;
  }
  std::string lote_;
  mutable std::atomic<bool> limpou_{false};
  mutable std::atomic<bool> incerta_{false};
};

// The records of labels that reached the printer whose delete the database refused (another
// station kept it busy): retried, after every label sent and whenever the station lists what it
// owes, until they go; meanwhile they are not listed (their labels printed).
struct Limpezas {
  std::mutex mutex;
  std::vector<std::pair<TEtiquetaDevida, std::string>> pendentes;
};
Limpezas& LimpezasPendentes() {
  static auto* limpezas = new Limpezas;  // a batch may end while the process exits
  return *limpezas;
}

bool MesmoRegistro(const TEtiquetaDevida& a, const TEtiquetaDevida& b) {
  return a.IdItemRecepcao == b.IdItemRecepcao && a.IdGancheira == b.IdGancheira && a.IdPallet == b.IdPallet;
}

bool LimpezaPendente(const TEtiquetaDevida& devida, const std::string& lote) {
  Limpezas& l = LimpezasPendentes();
  std::lock_guard lock(l.mutex);
  for (const auto& [d, dono] : l.pendentes)
    if (dono == lote && MesmoRegistro(d, devida)) return true;
  return false;
}

// Deletes the record outside any transaction another thread has open (undoing that one must not
// bring a printed label back); a refusal keeps it for the next try.
void Limpa(const TEtiquetaDevida& devida, const std::string& lote) {
  Sessao().OutsideTransaction([devida, lote] {
    bool limpo = false;
    try {
      Esquece(devida, lote);
      limpo = true;
    } catch (const std::exception&) {
    }
    Limpezas& l = LimpezasPendentes();
    std::lock_guard lock(l.mutex);
    auto& p = l.pendentes;
    const auto it = std::find_if(p.begin(), p.end(), [&](const auto& e) {
      return e.second == lote && MesmoRegistro(e.first, devida);
    });
    if (limpo && it != p.end()) p.erase(it);
    if (!limpo && it == p.end()) p.emplace_back(devida, lote);
  });
}

void RetentaLimpezas() {
  std::vector<std::pair<TEtiquetaDevida, std::string>> pendentes;
  {
    Limpezas& l = LimpezasPendentes();
    std::lock_guard lock(l.mutex);
    pendentes = l.pendentes;
  }
  for (const auto& [devida, lote] : pendentes) Limpa(devida, lote);
}

// The labels whose every byte a printer was heard to hold, by their batch: kept in this process and
// in the station's own data folder (a file of lines "batch seconds", appended under a lock), so
// that the station's next run, after a kill, still knows them. The file keeps what is still owed
// (it is trimmed of the rest once per run).
struct Recebidas {
  std::mutex mutex;
  std::set<std::string> lotes;
  bool aparado = false;
};
Recebidas& EtiquetasRecebidas() {
  static auto* r = new Recebidas;  // a printer may be heard of while the process ends
  return *r;
}

// The station's data folder: $XDG_DATA_HOME/kolbrite, else ~/.local/share/kolbrite, private.
std::string PastaDaEstacao() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    base = std::string(home) + "/.local/share";
  if (base.empty() || !forms::ForceDirectories(base)) return std::string();
  return forms::PrivateSubfolder(base, "kolbrite");
}

std::string ArquivoRecebidas() {
  const std::string pasta = PastaDaEstacao();
  return pasta.empty() ? std::string() : pasta + "etiquetas_recebidas.txt";
}

// The file's lines (batch, seconds), read under the lock the descriptor holds.
std::vector<std::pair<std::string, long long>> LinhasRecebidas(int fd) {
  std::string texto;
  char bloco[8192];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;) texto.append(bloco, static_cast<size_t>(n));
  std::vector<std::pair<std::string, long long>> linhas;
  std::istringstream in(texto);
  std::string lote;
  long long quando = 0;
  while (in >> lote >> quando) linhas.emplace_back(lote, quando);
  return linhas;
}

void MarcaRecebida(const std::string& lote) {
  {
    Recebidas& r = EtiquetasRecebidas();
    std::lock_guard lock(r.mutex);
    r.lotes.insert(lote);
  }
  const std::string arquivo = ArquivoRecebidas();
  if (arquivo.empty()) return;
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string linha = lote + " " + std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
  if (::flock(fd, LOCK_EX) == 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd, linha.data(), linha.size());
  }
  ::close(fd);
}

// The batches whose labels a printer held whole. `devidos`, when given (every batch the station
// still owes a label of, as listed at `listados`), trims the file to them once per run, keeping
// lines written since shortly before that listing (a label recorded after it).
std::set<std::string> LotesRecebidos(const std::set<std::string>* devidos = nullptr, time_t listados = 0) {
  std::set<std::string> lotes;
  bool aparar = false;
  {
    Recebidas& r = EtiquetasRecebidas();
    std::lock_guard lock(r.mutex);
    lotes = r.lotes;
    if (devidos && !r.aparado) aparar = r.aparado = true;
  }
  const std::string arquivo = ArquivoRecebidas();
  if (arquivo.empty()) return lotes;
  const int fd = ::open(arquivo.c_str(), (aparar ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lotes;
  if (::flock(fd, aparar ? LOCK_EX : LOCK_SH) == 0) {
    const auto linhas = LinhasRecebidas(fd);
    std::string resto;
    for (const auto& [lote, quando] : linhas) {
      lotes.insert(lote);
      if (aparar && (devidos->count(lote) || quando >= static_cast<long long>(listados) - 600))
        resto += lote + " " + std::to_string(quando) + "\n";
    }
    if (aparar && ::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t n = ::pwrite(fd, resto.data(), resto.size(), 0);
    }
  }
  ::close(fd);
  return lotes;
}

// At most this many numbers of one kind are named in the offer.
constexpr size_t kNumerosNaOferta = 40;

std::string Numero(double id) {
  return forms::FloatToStr(id);
}

}  // namespace

bool MarcadaPorPadrao(const TEtiquetaDevida& devida) {
  return devida.NaoImpressa || !devida.Recebida;
}

void IniciaEtiquetaDevida(TEtiqueta etiqueta, const TEtiquetaDevida& devida, const db::Variant& idRecepcao,
                          const std::string& terminal, std::function<void(const TEtiqueta&)> inicia) {
  // The label is owed from the unit that receives the box (or closes the pallet) until its batch
  // has sent it. Its record says how it prints, so that it prints again from any window.
  if (etiqueta.imprimeTesteira) {
    auto dono = std::make_shared<const Dono>();
    Sessao().Execute(
        "INSERT INTO VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA, ID_PALLET, "
        "ID_RECEPCAO_PRODUTO, NOME_TERMINAL, DATA_REGISTRO, ID_LOTE_ETIQUETA, PORTA_IMPRESSORA, "
        "ID_LAYOUT_EXP, "
        "CODIGO_EMPRESA, USA_SPOOL) VALUES (:item, :gancheira, :pallet, :recepcao, :terminal, SYSDATE, "
        ":lote, "
        ":porta, :layout, :empresa, :spool)",
        {{"item", devida.IdItemRecepcao},
         {"gancheira", devida.IdGancheira},
         {"pallet", devida.IdPallet},
         {"recepcao", idRecepcao},
         {"terminal", terminal},
         {"lote", dono->Lote()},
         {"porta", forms::Trim(etiqueta.portaImpressora)},
         {"layout", etiqueta.idLayoutImpressao},
         {"empresa",
          etiqueta.codigoEmpresa.IsNull() ? db::Variant() : db::Variant(etiqueta.codigoEmpresa.AsFloat())},
         {"spool", int64_t{etiqueta.usaSpoolImpressora ? 1 : 0}}});
    // The batch shares the session with the windows: the record goes in no unit a window has open
    // (undoing that unit would leave a label that reached the printer owed), but once it ends.
    // Only this batch's record goes: a reprint that took it over owes the label until it sends it.
    etiqueta.aoEnviar = [devida, dono] {
      // Printed: whatever the database says of the delete, the label is owed no more.
      dono->Limpou();
      Limpa(devida, dono->Lote());
      RetentaLimpezas();
    };
    // Still on its way when the run ended, or taken whole without a confirmation: it may have
    // printed.
    etiqueta.aoIncerta = [dono] { dono->Incerta(); };
    // The printer holds all of it: should this run end before it confirms, it may have printed.
    etiqueta.aoReceberBytes = [lote = dono->Lote()] { MarcaRecebida(lote); };
  }
  // The batch reads the box's rows: it starts once they are committed. Its own failure is shown
  // there and never reaches the insert's error handling.
  Sessao().AfterCommit([etiqueta = std::move(etiqueta), inicia = std::move(inicia)] {
    try {
      inicia(etiqueta);
    } catch (const forms::EAbort&) {
    } catch (const std::exception& e) {
      forms::MessageDlg(base::TextoFalha(e), forms::mtError, {forms::mbOK});
    }
  });
}

namespace {

// The owed labels the condition picks (on D, the records), by reception, with what the station
// knows of each. Records of an item or a pallet that no longer exists are not listed.
std::vector<TEtiquetaDevida> Lista(const std::string& condicao, const db::ParamValues& parametros,
                                   std::vector<std::string>* terminais = nullptr) {
  auto st = Sessao().Prepare(
      "SELECT D.ID_ITEM_RECEPCAO_PRODUTO, D.ID_GANCHEIRA, D.ID_PALLET,"
      "       (SELECT MIN(L.NUMERO_CAIXA) FROM VESKA_PCP.LOTE_ENTRADA L"
      "         WHERE L.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO) NUMERO_CAIXA,"
      "       NVL(D.ID_LOTE_ETIQUETA, '-') LOTE, D.ID_RECEPCAO_PRODUTO, D.PORTA_IMPRESSORA,"
      "       NVL(D.ID_LAYOUT_EXP, 0), D.CODIGO_EMPRESA, NVL(D.USA_SPOOL, 0), D.NOME_TERMINAL"
      "  FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D"
      " WHERE " +
      condicao +
      "   AND ((D.ID_PALLET = 0 AND EXISTS (SELECT 1 FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I"
      "                                      WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO))"
      "     OR (D.ID_PALLET <> 0 AND EXISTS (SELECT 1 FROM VESKA_PCP.PALLET P WHERE P.ID_PALLET = "
      "D.ID_PALLET)))"
      " ORDER BY D.ID_RECEPCAO_PRODUTO, D.ID_PALLET, D.ID_ITEM_RECEPCAO_PRODUTO, D.ID_GANCHEIRA");
  st->Bind(parametros);
  RetentaLimpezas();
  std::vector<TEtiquetaDevida> devidas;
  std::set<std::pair<std::string, std::string>> vistos;  // a record listed once (by batch and key)
  while (st->Step()) {
    TEtiquetaDevida d{st->Column(0).AsFloat(), st->Column(1).AsFloat(), st->Column(2).AsFloat(),
                      st->Column(3).IsNull() ? std::string() : st->Column(3).AsString()};
    d.Lote = st->Column(4).AsString();
    // Printed, its delete yet to go through.
    if (LimpezaPendente(d, d.Lote)) continue;
    if (!vistos
             .insert(
                 {d.Lote, Numero(d.IdItemRecepcao) + "/" + Numero(d.IdGancheira) + "/" + Numero(d.IdPallet)})
             .second)
      continue;
    d.EmImpressao = Vivo(d.Lote);
    d.NaoImpressa = Falhou(d.Lote);
    d.IdRecepcao = st->Column(5).AsFloat();
    d.Porta = st->Column(6).IsNull() ? std::string() : forms::Trim(st->Column(6).AsString());
    d.Layout = st->Column(7).AsFloat();
    d.Empresa = st->Column(8).IsNull() ? 0 : st->Column(8).AsFloat();
    d.Spool = st->Column(9).AsInteger() != 0;
    if (terminais) terminais->push_back(st->Column(10).AsString());
    devidas.push_back(std::move(d));
  }
  return devidas;
}

// Which of the labels the printer was heard to hold whole; `apara` trims the station's file of
// marks to the labels listed (all the station owes).
void MarcaRecebidas(std::vector<TEtiquetaDevida>& devidas, bool apara, time_t listados) {
  std::set<std::string> devidos;
  for (const auto& d : devidas) devidos.insert(d.Lote);
  const std::set<std::string> recebidos = LotesRecebidos(apara ? &devidos : nullptr, listados);
  for (auto& d : devidas) {
    d.Recebida = recebidos.count(d.Lote) > 0;
    d.Marcada = MarcadaPorPadrao(d);
  }
}

// Every label the station owes, every reception.
std::vector<TEtiquetaDevida> DaEstacao(const std::string& terminal) {
  const time_t listados = std::time(nullptr);
  std::vector<TEtiquetaDevida> devidas = Lista("D.NOME_TERMINAL = :terminal", {{"terminal", terminal}});
  MarcaRecebidas(devidas, true, listados);
  return devidas;
}

bool MesmaEtiqueta(const TEtiquetaDevida& a, const TEtiquetaDevida& b) {
  return MesmoRegistro(a, b) && a.Lote == b.Lote;
}

// Prints the listed labels again (see ReimprimeEtiquetasDevidas).
int Reimprime(const std::vector<TEtiquetaDevida>& lista,
              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime) {
  int iniciadas = 0;
  for (const TEtiquetaDevida& e : lista) {
    // Its batch clears it once sent, or tells the operator and leaves it owed.
    if (e.EmImpressao || Vivo(e.Lote)) continue;
    const db::Variant produto =
        e.IdPallet != 0
            ? ValorConsulta(
                  "SELECT NVL(SEQUENCIAL_PRODUTO, 0) FROM VESKA_PCP.PALLET WHERE ID_PALLET = :pallet",
                  {{"pallet", e.IdPallet}})
            : ValorConsulta(
                  "SELECT SEQUENCIAL_PRODUTO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE "
                  "ID_ITEM_RECEPCAO_PRODUTO = :item",
                  {{"item", e.IdItemRecepcao}});
    // The old record goes with the new batch's: the label is owed once. A label not started
    // again keeps its old record (leaving the savepoint unreleased undoes its delete), and one
    // whose record is gone since it was listed (sent, or taken over by another station process)
    // is not printed again.
    db::Savepoint unidade(Sessao());
    if (!Esquece(e, e.Lote)) continue;
    try {
      if (produto.IsNull() || !imprime(e, produto.AsFloat()) || !Devida(e)) continue;
    } catch (const forms::EAbort&) {
      // Refused with its message (an unusable pallet layout): still owed.
      continue;
    }
    unidade.Release();
    ++iniciadas;
  }
  return iniciadas;
}

// The labels the operator saw printed (left unticked in the offer) are owed no more.
void Descarta(const std::vector<TEtiquetaDevida>& devidas) {
  for (const auto& e : devidas) {
    if (Vivo(e.Lote)) continue;
    try {
      Esquece(e, e.Lote);
    } catch (const std::exception&) {
      // A busy database: offered again next time.
    }
  }
}

// A label printed again as its record says.
bool ImprimeDoRegistro(const TEtiquetaDevida& e, const std::string& terminal) {
  if (e.Layout == 0 || (e.Porta.empty() && !e.Spool)) return false;
  TEtiqueta etq;
  etq.imprimeTesteira = true;
  etq.qtdEtiquetas = 1;
  etq.portaImpressora = e.Porta;
  etq.usaSpoolImpressora = e.Spool;
  etq.idLayoutImpressao = e.Layout;
  if (e.Empresa != 0) etq.codigoEmpresa = db::Variant(static_cast<int64_t>(e.Empresa));
  if (e.IdPallet != 0) {
    etq.idPallet = db::Variant(e.IdPallet);
    etq.numeroCaixa = "ISENTO";
  } else if (e.IdGancheira != 0) {
    etq.idGancheira = db::Variant(e.IdGancheira);
  } else {
    auto st = Sessao().Prepare(
        "SELECT ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_IDIOMA FROM VESKA_PCP.LOTE_ENTRADA "
        "WHERE ID_ITEM_RECEPCAO_PRODUTO = :item");
    st->Bind({{"item", e.IdItemRecepcao}});
    if (!st->Step()) return false;
    etq.idLoteEntrada = st->Column(0);
    etq.numeroCaixa = st->Column(1).AsString();
    etq.idIdioma = st->Column(2);
  }
  IniciaEtiquetaDevida(etq, TEtiquetaDevida(e.IdItemRecepcao, e.IdGancheira, e.IdPallet),
                       db::Variant(e.IdRecepcao), terminal,
                       [](const TEtiqueta& lote) { CriarEtq(lote, false); });
  return true;
}

// An offer on screen: the next waits for it.
bool g_ofertaAberta = false;

}  // namespace

std::vector<TEtiquetaDevida> EtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal) {
  const time_t listados = std::time(nullptr);
  std::vector<TEtiquetaDevida> devidas =
      Lista("D.ID_RECEPCAO_PRODUTO = :recepcao AND D.NOME_TERMINAL = :terminal",
            {{"recepcao", idRecepcao}, {"terminal", terminal}});
  MarcaRecebidas(devidas, false, listados);
  return devidas;
}

int ReimprimeEtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal,
                              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime,
                              const std::vector<TEtiquetaDevida>* escolhidas) {
  // What was owed for an item or a pallet that is gone is owed no more.
  {
    db::Savepoint limpeza(Sessao());
    Sessao().Execute(
        "DELETE FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE ID_RECEPCAO_PRODUTO = :recepcao"
        "   AND NOME_TERMINAL = :terminal"
        "   AND ((ID_PALLET = 0 AND ID_ITEM_RECEPCAO_PRODUTO NOT IN (SELECT I.ID_ITEM_RECEPCAO_PRODUTO"
        "          FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I WHERE I.ID_RECEPCAO_PRODUTO = :recepcao))"
        "     OR (ID_PALLET <> 0 AND ID_PALLET NOT IN (SELECT P.ID_PALLET FROM VESKA_PCP.PALLET P"
        "          WHERE P.ID_PALLET IN (SELECT X.ID_PALLET FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO X"
        "                                 WHERE X.ID_RECEPCAO_PRODUTO = :recepcao))))",
        {{"recepcao", idRecepcao}, {"terminal", terminal}});
    limpeza.Release();
  }
  std::vector<TEtiquetaDevida> lista = EtiquetasDevidas(idRecepcao, terminal);
  if (escolhidas)
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [&](const TEtiquetaDevida& e) {
                                 return std::none_of(escolhidas->begin(), escolhidas->end(),
                                                     [&](const auto& x) { return MesmaEtiqueta(x, e); });
                               }),
                lista.end());
  return Reimprime(lista, imprime);
}

std::vector<TEtiquetaDevida> EtiquetasDevidasDaImpressora(const std::string& terminal,
                                                          const std::string& impressora) {
  std::vector<TEtiquetaDevida> devidas;
  for (auto& d : DaEstacao(terminal)) {
    if (d.Layout == 0) continue;  // a record that does not say how it prints: its window offers it
    const std::vector<std::string> nomes = NomesDaImpressora(d.Porta, d.Spool);
    if (std::find(nomes.begin(), nomes.end(), impressora) != nomes.end()) devidas.push_back(std::move(d));
  }
  return devidas;
}

int ReimprimeEtiquetasDoRegistro(const std::vector<TEtiquetaDevida>& devidas, const std::string& terminal) {
  return Reimprime(devidas,
                   [&terminal](const TEtiquetaDevida& e, double) { return ImprimeDoRegistro(e, terminal); });
}

namespace {

// The boxes, hook racks and pallets of the labels given, one line of each kind.
std::string ListaEtiquetas(const std::vector<TEtiquetaDevida>& devidas) {
  std::vector<std::string> caixas, gancheiras, pallets;
  for (const auto& d : devidas) {
    if (d.IdPallet != 0)
      pallets.push_back(Numero(d.IdPallet));
    else if (d.IdGancheira != 0)
      gancheiras.push_back(Numero(d.IdGancheira));
    else
      caixas.push_back(d.NumeroCaixa.empty() ? "item " + Numero(d.IdItemRecepcao) : d.NumeroCaixa);
  }
  auto linha = [](const char* um, const char* varios, const std::vector<std::string>& numeros) {
    if (numeros.empty()) return std::string();
    std::string texto = std::string(numeros.size() == 1 ? um : varios) + ": ";
    for (size_t i = 0; i < numeros.size() && i < kNumerosNaOferta; ++i) texto += (i ? ", " : "") + numeros[i];
    if (numeros.size() > kNumerosNaOferta)
      texto += " e mais " + std::to_string(numeros.size() - kNumerosNaOferta);
    return texto + "\r\n";
  };
  return linha("Caixa", "Caixas", caixas) + linha("Gancheira", "Gancheiras", gancheiras) +
         linha("Pallet", "Pallets", pallets);
}

}  // namespace

std::string TextoEtiquetasDevidas(const std::vector<TEtiquetaDevida>& devidas) {
  std::vector<TEtiquetaDevida> naoImpressas, incertas;
  std::set<double> recepcoes;
  for (const auto& d : devidas) {
    (d.NaoImpressa ? naoImpressas : incertas).push_back(d);
    recepcoes.insert(d.IdRecepcao);
  }
  const std::string pergunta = devidas.size() == 1 ? "Deseja imprimi-la agora?" : "Deseja imprimi-las agora?";
  const std::string daRecepcao =
      recepcoes.size() > 1 ? " de " + std::to_string(recepcoes.size()) + " recepções " : " desta recepção ";
  // What failed here was not printed; what another run of the station left (closed or killed
  // while it sent), or a printer took whole without confirming, may have been: the operator checks
  // those boxes before printing them again.
  const char* const incerto =
      " (a estação foi encerrada enquanto enviava, ou a impressora recebeu a etiqueta sem confirmá-la; "
      "confira "
      "a caixa antes de imprimir de novo).\r\n";
  if (incertas.empty()) {
    if (devidas.size() == 1)
      return "Existe 1 etiqueta" + daRecepcao + "que não foi impressa nesta estação.\r\n" +
             ListaEtiquetas(devidas) + pergunta;
    return "Existem " + std::to_string(devidas.size()) + " etiquetas" + daRecepcao +
           "que não foram impressas nesta estação.\r\n" + ListaEtiquetas(devidas) + pergunta;
  }
  if (naoImpressas.empty()) {
    if (devidas.size() == 1)
      return "Existe 1 etiqueta" + daRecepcao + "que pode não ter sido impressa nesta estação" +
             std::string(incerto) + ListaEtiquetas(devidas) + pergunta;
    return "Existem " + std::to_string(devidas.size()) + " etiquetas" + daRecepcao +
           "que podem não ter sido impressas nesta estação" + incerto + ListaEtiquetas(devidas) + pergunta;
  }
  return "Existem " + std::to_string(devidas.size()) + " etiquetas" + daRecepcao +
         "devidas nesta estação.\r\n" + "Não impressas (" + std::to_string(naoImpressas.size()) + "):\r\n" +
         ListaEtiquetas(naoImpressas) + "Podem não ter sido impressas (" + std::to_string(incertas.size()) +
         ")" + incerto + ListaEtiquetas(incertas) + pergunta;
}

void OfereceEtiquetasDevidas(
    const std::vector<TEtiquetaDevida>& todas,
    const std::function<void(const std::vector<TEtiquetaDevida>& marcadas)>& reimprime) {
  std::vector<TEtiquetaDevida> devidas;
  for (const auto& d : todas)
    if (!d.EmImpressao) devidas.push_back(d);
  if (devidas.empty() || g_ofertaAberta) return;
  bool imprime = false;
  {
    struct Aberta {
      Aberta() { g_ofertaAberta = true; }
      ~Aberta() { g_ofertaAberta = false; }
    } aberta;
    imprime = EscolheEtiquetasDevidas(devidas);
  }
  if (!imprime) return;
  std::vector<TEtiquetaDevida> marcadas, desmarcadas;
  for (const auto& d : devidas) (d.Marcada ? marcadas : desmarcadas).push_back(d);
  Descarta(desmarcadas);
  if (!marcadas.empty()) reimprime(marcadas);
}

namespace {

// The offer when a printer is back: one at a time, never inside a unit of work a window has open
// (its labels' records would join it), each printer's once.
struct OfertaVolta {
  QObject* contexto = nullptr;
  int inscricao = 0;
  std::vector<std::string> aguardando;
};
OfertaVolta& Volta() {
  static auto* v = new OfertaVolta;
  return *v;
}

void OfereceDaImpressora(const std::string& impressora);

void OfereceAguardando() {
  OfertaVolta& v = Volta();
  if (!v.contexto || v.aguardando.empty()) return;
  QTimer::singleShot(200, v.contexto, [] {
    OfertaVolta& v = Volta();
    if (v.aguardando.empty()) return;
    const std::string impressora = v.aguardando.front();
    v.aguardando.erase(v.aguardando.begin());
    OfereceDaImpressora(impressora);
  });
}

void OfereceDaImpressora(const std::string& impressora) {
  OfertaVolta& v = Volta();
  if (!v.contexto) return;
  if (g_ofertaAberta || Sessao().InTransaction()) {
    if (std::find(v.aguardando.begin(), v.aguardando.end(), impressora) == v.aguardando.end())
      v.aguardando.push_back(impressora);
    OfereceAguardando();
    return;
  }
  const std::string terminal = NomeTerminal();
  try {
    OfereceEtiquetasDevidas(EtiquetasDevidasDaImpressora(terminal, impressora),
                            [&terminal](const std::vector<TEtiquetaDevida>& marcadas) {
                              ReimprimeEtiquetasDoRegistro(marcadas, terminal);
                            });
  } catch (const std::exception& e) {
    forms::MessageDlg(base::TextoFalha(e), forms::mtError, {forms::mbOK});
  }
  OfereceAguardando();
}

}  // namespace

void InstalaOfertaEtiquetasDevidas() {
  OfertaVolta& v = Volta();
  if (v.contexto) return;
  v.contexto = new QObject;
  v.inscricao =
      InscreveVoltaImpressora([](const std::string& impressora) { OfereceDaImpressora(impressora); });
}

void RemoveOfertaEtiquetasDevidas() {
  OfertaVolta& v = Volta();
  if (!v.contexto) return;
  CancelaVoltaImpressora(v.inscricao);
  delete v.contexto;
  v.contexto = nullptr;
  v.aguardando.clear();
}

std::vector<std::pair<double, int>> RecepcoesComEtiquetasDevidas(const std::string& terminal) {
  std::map<double, int> porRecepcao;
  for (const auto& d : DaEstacao(terminal))
    if (!d.EmImpressao) ++porRecepcao[d.IdRecepcao];
  return {porRecepcao.begin(), porRecepcao.end()};
}

std::string TextoRecepcoesComEtiquetasDevidas(const std::vector<std::pair<double, int>>& recepcoes) {
  if (recepcoes.empty()) return std::string();
  std::string texto = recepcoes.size() == 1 ? "Etiquetas devidas nesta estação: recepção "
                                            : "Etiquetas devidas nesta estação: recepções ";
  constexpr size_t kNomeadas = 12;
  for (size_t i = 0; i < recepcoes.size() && i < kNomeadas; ++i)
    texto += (i ? ", " : "") + Numero(recepcoes[i].first) + " (" + std::to_string(recepcoes[i].second) + ")";
  if (recepcoes.size() > kNomeadas) texto += " e mais " + std::to_string(recepcoes.size() - kNomeadas);
  return texto + ". Abra a recepção para imprimi-las.";
}

namespace {

// Refreshes the line as its window shows, as it is active again (the window over it closed) and
// every few seconds.
class LinhaEtiquetasDevidas : public QObject {
 public:
  explicit LinhaEtiquetasDevidas(QLabel& linha) : QObject(&linha), linha_(linha) {
    auto* timer = new QTimer(this);
    timer->setInterval(5000);
    QObject::connect(timer, &QTimer::timeout, this, [this] { Atualiza(); });
    timer->start();
    linha.window()->installEventFilter(this);
  }

  void Atualiza() {
    if (!linha_.window()->isVisible()) return;
    try {
      linha_.setText(QString::fromStdString(
          TextoRecepcoesComEtiquetasDevidas(RecepcoesComEtiquetasDevidas(NomeTerminal()))));
    } catch (const std::exception&) {
      // A busy database: the line keeps what it said until the next refresh.
    }
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == linha_.window() && (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate))
      Atualiza();
    return false;
  }

 private:
  QLabel& linha_;
};

}  // namespace

void AcompanhaEtiquetasDevidas(QLabel& linha) {
  new LinhaEtiquetasDevidas(linha);
}

bool ConfirmaEncerramentoComEtiquetasDevidas(double idRecepcao) {
  std::vector<std::string> terminais;
  const std::vector<TEtiquetaDevida> todas =
      Lista("D.ID_RECEPCAO_PRODUTO = :recepcao", {{"recepcao", idRecepcao}}, &terminais);
  // By station, in the order listed; a label being sent here is not owed for this question.
  std::vector<std::pair<std::string, std::vector<TEtiquetaDevida>>> porEstacao;
  size_t total = 0;
  for (size_t i = 0; i < todas.size(); ++i) {
    if (todas[i].EmImpressao) continue;
    auto it = std::find_if(porEstacao.begin(), porEstacao.end(),
                           [&](const auto& p) { return p.first == terminais[i]; });
    if (it == porEstacao.end()) it = porEstacao.insert(porEstacao.end(), {terminais[i], {}});
    it->second.push_back(todas[i]);
    ++total;
  }
  if (total == 0) return true;
  std::string texto = "A recepção " + Numero(idRecepcao) + " tem " + std::to_string(total) +
                      " etiqueta(s) devida(s), que podem não ter sido impressas:\r\n";
  for (const auto& [estacao, devidas] : porEstacao)
    texto += "Estação " + estacao + ":\r\n" + ListaEtiquetas(devidas);
  texto +=
      "Elas são oferecidas para impressão na estação que as deve, ao abrir a recepção nela.\r\nDeseja "
      "encerrar "
      "a recepção assim mesmo?";
  return forms::MessageDlg(texto, forms::mtConfirmation, forms::mbYesNo) == forms::mrYes;
}

void RegistraEtiquetasPalletDevidas(TF_FramePaletizar& frame, std::function<db::Variant()> idRecepcao,
                                    std::function<std::string()> terminal) {
  TF_FramePaletizar* f = &frame;
  frame.IniciaEtiquetaPallet = [f, idRecepcao = std::move(idRecepcao), terminal = std::move(terminal)](
                                   const TEtiqueta& etiqueta, double idPallet) {
    TEtiquetaDevida devida;
    devida.IdPallet = idPallet;
    IniciaEtiquetaDevida(etiqueta, devida, idRecepcao(), terminal(),
                         [inicia = f->IniciaLoteEtiqueta](const TEtiqueta& lote) {
                           if (inicia) inicia(lote);
                         });
  };
}

void ComEtiquetaLigada(QCheckBox* chave, const std::function<void()>& trabalho) {
  struct Devolve {
    QCheckBox* chave;
    bool estava;
    ~Devolve() { chave->setChecked(estava); }
  } devolve{chave, chave->isChecked()};
  chave->setChecked(true);
  trabalho();
}

}  // namespace recepcao
