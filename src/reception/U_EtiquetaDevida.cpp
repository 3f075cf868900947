#include "reception/U_EtiquetaDevida.h"

#include <QCheckBox>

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

// The batches of this process that own a record and are still on their way: their labels are not
// offered again here.
struct LotesVivos {
  std::mutex mutex;
  std::multiset<std::string> lotes;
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

// The batch that owns a record, named uniquely across the stations' processes; it is on its way
// while the label's batch (or the unit that starts it) holds it.
class Dono {
 public:
  Dono() : lote_(NovoLote()) {
    LotesVivos& v = Vivos();
    std::lock_guard lock(v.mutex);
    v.lotes.insert(lote_);
  }
  ~Dono() {
    LotesVivos& v = Vivos();
    std::lock_guard lock(v.mutex);
    v.lotes.erase(v.lotes.find(lote_));
  }
  Dono(const Dono&) = delete;
  Dono& operator=(const Dono&) = delete;
  const std::string& Lote() const { return lote_; }

 private:
  static std::string NovoLote() {
    std::random_device aleatorio;
    char lote[33];
    std::snprintf(lote, sizeof lote, "%08x%08x%08x%08x", aleatorio(), aleatorio(), aleatorio(), aleatorio());
    return lote;
  }
  std::string lote_;
};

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
      Sessao().OutsideTransaction([devida, dono] {
        try {
          Esquece(devida, dono->Lote());
        } catch (const std::exception&) {
          // Still owed: a reprint offers it again.
        }
      });
    };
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
  q.Open();
  std::vector<TEtiquetaDevida> devidas;
  for (q.First(); !q.Eof(); q.Next()) {
    devidas.push_back(
        {q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(), q.Fields(3).AsString()});
    devidas.back().Lote = q.Fields(4).AsString();
    devidas.back().EmImpressao = Vivo(devidas.back().Lote);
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

std::string TextoEtiquetasDevidas(const std::vector<TEtiquetaDevida>& devidas) {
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
  const std::string lista = linha("Caixa", "Caixas", caixas) + linha("Gancheira", "Gancheiras", gancheiras) +
                            linha("Pallet", "Pallets", pallets);
  if (devidas.size() == 1)
    return "Existe 1 etiqueta desta recepção que não foi impressa nesta estação.\r\n" + lista +
           "Deseja imprimi-la agora?";
  return "Existem " + std::to_string(devidas.size()) +
         " etiquetas desta recepção que não foram impressas nesta estação.\r\n" + lista +
         "Deseja imprimi-las agora?";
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
