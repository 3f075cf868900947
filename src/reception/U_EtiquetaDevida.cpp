#include "reception/U_EtiquetaDevida.h"

#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "base/FalhaBanco.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/FalseWarnings.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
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

// At most this many numbers of one kind are named in the offer.
constexpr size_t kNumerosNaOferta = 40;

std::string Numero(double id) {
  return forms::FloatToStr(id);
}

}  // namespace

void IniciaEtiquetaDevida(TEtiqueta etiqueta, const TEtiquetaDevida& devida, const db::Variant& idRecepcao,
                          const std::string& terminal, std::function<void(const TEtiqueta&)> inicia) {
  // The label is owed from the unit that receives the box (or closes the pallet) until its batch
  // has sent it.
  if (etiqueta.imprimeTesteira) {
    auto dono = std::make_shared<const Dono>();
    Sessao().Execute(
        "INSERT INTO VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA, ID_PALLET, "
        "ID_RECEPCAO_PRODUTO, NOME_TERMINAL, DATA_REGISTRO, ID_LOTE_ETIQUETA) VALUES (:item, :gancheira, "
        ":pallet, :recepcao, :terminal, SYSDATE, :lote)",
        {{"item", devida.IdItemRecepcao},
         {"gancheira", devida.IdGancheira},
         {"pallet", devida.IdPallet},
         {"recepcao", idRecepcao},
         {"terminal", terminal},
         {"lote", dono->Lote()}});
    // The batch shares the session with the windows: the record goes in no unit a window has open
    // (undoing that unit would leave a label that reached the printer owed), but once it ends.
    // Only this batch's record goes: a reprint that took it over owes the label until it sends it.
    etiqueta.aoEnviar = [devida, dono] {
      // Printed: whatever the database says of the delete, the label is owed no more.
      dono->Limpou();
      Limpa(devida, dono->Lote());
      RetentaLimpezas();
    };
    // Still on its way when the run ended: it may have printed.
    etiqueta.aoIncerta = [dono] { dono->Incerta(); };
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

std::vector<TEtiquetaDevida> EtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT DISTINCT D.ID_ITEM_RECEPCAO_PRODUTO, D.ID_GANCHEIRA, D.ID_PALLET,"
      "       (SELECT MIN(L.NUMERO_CAIXA) FROM VESKA_PCP.LOTE_ENTRADA L"
      "         WHERE L.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO) NUMERO_CAIXA,"
      "       NVL(D.ID_LOTE_ETIQUETA, :semLote) LOTE"
      "  FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO D"
      " WHERE D.ID_RECEPCAO_PRODUTO = :recepcao AND D.NOME_TERMINAL = :terminal"
      "   AND ((D.ID_PALLET = 0 AND EXISTS (SELECT 1 FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I"
      "                                      WHERE I.ID_ITEM_RECEPCAO_PRODUTO = D.ID_ITEM_RECEPCAO_PRODUTO))"
      "     OR (D.ID_PALLET <> 0 AND EXISTS (SELECT 1 FROM VESKA_PCP.PALLET P WHERE P.ID_PALLET = "
      "D.ID_PALLET)))"
      " ORDER BY D.ID_PALLET, D.ID_ITEM_RECEPCAO_PRODUTO, D.ID_GANCHEIRA");
  q.ParamByName("recepcao").SetValue(idRecepcao);
  q.ParamByName("terminal").SetAsString(terminal);
  q.ParamByName("semLote").SetAsString(kSemLote);
  RetentaLimpezas();
  q.Open();
  std::vector<TEtiquetaDevida> devidas;
  for (q.First(); !q.Eof(); q.Next()) {
    TEtiquetaDevida d{q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(),
                      q.Fields(3).AsString()};
    // Printed, its delete yet to go through.
    if (LimpezaPendente(d, q.Fields(4).AsString())) continue;
    devidas.push_back(d);
    devidas.back().Lote = q.Fields(4).AsString();
    devidas.back().EmImpressao = Vivo(devidas.back().Lote);
    devidas.back().NaoImpressa = Falhou(devidas.back().Lote);
  }
  return devidas;
}

int ReimprimeEtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal,
                              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime) {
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
  int iniciadas = 0;
  for (const TEtiquetaDevida& e : EtiquetasDevidas(idRecepcao, terminal)) {
    // Its batch clears it once sent, or tells the operator and leaves it owed.
    if (e.EmImpressao) continue;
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
  for (const auto& d : devidas) (d.NaoImpressa ? naoImpressas : incertas).push_back(d);
  const std::string pergunta = devidas.size() == 1 ? "Deseja imprimi-la agora?" : "Deseja imprimi-las agora?";
  // What failed here was not printed; what another run of the station left (closed or killed
  // while it sent) may have been: the operator checks those boxes before printing them again.
  const char* const incerto =
      " (a estação foi encerrada enquanto enviava; confira a caixa antes de imprimir de novo).\r\n";
  if (incertas.empty()) {
    if (devidas.size() == 1)
      return "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\n" +
             ListaEtiquetas(devidas) + pergunta;
    return "Existem " + std::to_string(devidas.size()) +
           " etiquetas desta recepção que não foram impressas nesta estação.\r\n" + ListaEtiquetas(devidas) +
           pergunta;
  }
  if (naoImpressas.empty()) {
    if (devidas.size() == 1)
      return "Existe 1 etiqueta desta recepção que pode não ter sido impressa nesta estação" +
             std::string(incerto) + ListaEtiquetas(devidas) + pergunta;
    return "Existem " + std::to_string(devidas.size()) +
           " etiquetas desta recepção que podem não ter sido impressas nesta estação" + incerto +
           ListaEtiquetas(devidas) + pergunta;
  }
  return "Existem " + std::to_string(devidas.size()) +
         " etiquetas desta recepção devidas nesta estação.\r\n" + "Não impressas (" +
         std::to_string(naoImpressas.size()) + "):\r\n" + ListaEtiquetas(naoImpressas) +
         "Podem não ter sido impressas (" + std::to_string(incertas.size()) + ")" + incerto +
         ListaEtiquetas(incertas) + pergunta;
}

void OfereceEtiquetasDevidas(const std::vector<TEtiquetaDevida>& todas,
                             const std::function<void()>& reimprime) {
  std::vector<TEtiquetaDevida> devidas;
  for (const auto& d : todas)
    if (!d.EmImpressao) devidas.push_back(d);
  if (devidas.empty()) return;
  if (forms::MessageDlg(TextoEtiquetasDevidas(devidas), forms::mtConfirmation, {forms::mbYes, forms::mbNo}) ==
      forms::mrYes)
    reimprime();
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

TOfertaNaVoltaImpressora::TOfertaNaVoltaImpressora(QWidget& janela, std::function<void()> oferece) {
  inscricao_ = InscreveVoltaImpressora(
      [janela = QPointer<QWidget>(&janela), oferece = std::move(oferece)](const std::string&) {
        if (janela && janela->isVisible()) oferece();
      });
}

TOfertaNaVoltaImpressora::~TOfertaNaVoltaImpressora() {
  CancelaVoltaImpressora(inscricao_);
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
