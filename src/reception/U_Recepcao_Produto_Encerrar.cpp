#include "reception/U_Recepcao_Produto_Encerrar.h"

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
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

// Puts the close's own columns back as they were before a change whose notification failed,
// unless another station has changed the state since.
void RestauraCarimbos(const db::Variant& id, const Carimbos& c, bool encerrando) {
  UnidadeDeTrabalho([&] {
    auto q =
        Consulta({"UPDATE veska_ven.recepcao_produto",
                  "   SET data_encerramento = :encerramento, usuario_encerramento = :usuario_encerramento,",
                  "       data_desfaz_encerramento = :desfaz, usuario_desfaz_encerramento = :usuario_desfaz,",
                  "       impresso = :impresso", " WHERE id_recepcao_produto = :id",
                  encerrando ? "   AND data_encerramento IS NOT NULL" : "   AND data_encerramento IS NULL"});
    q->ParamByName("encerramento").SetValue(c.encerramento);
    q->ParamByName("usuario_encerramento").SetValue(c.usuarioEncerramento);
    q->ParamByName("desfaz").SetValue(c.desfaz);
    q->ParamByName("usuario_desfaz").SetValue(c.usuarioDesfaz);
    q->ParamByName("impresso").SetValue(c.impresso);
    q->ParamByName("id").SetValue(id);
    q->ExecSQL();
  });
}

// The pallet close, the reception's change and the outside ERP go in one short unit, committed
// before the notification: no write lock is held while the endpoint answers, and other stations
// meanwhile see the reception in its new state (a closed one takes no box). A refused or failed
// notification then puts the reception's own columns back; the closed pallets and the outside
// ERP's call stay, as they stay after any later failure.
void Conclui(TF_Recepcao_Produto& w, bool encerrando, const std::vector<double>& pallets) {
  const db::Variant id = Campo(w, "ID_RECEPCAO_PRODUTO").Value();
  const std::string idTexto = Campo(w, "ID_RECEPCAO_PRODUTO").AsString();
  std::function<void()> aposPallets;
  bool recusa = false;
  Carimbos antes;
  try {
    UnidadeDeTrabalho([&] {
      antes = LeCarimbos(id);
      if (!pallets.empty() && PalletsEncerramento().Fecha) aposPallets = PalletsEncerramento().Fecha(pallets);
      AplicaComGuarda(w, encerrando);
      if (IntegracaoProtheusAtiva() &&
          !ExecutaIntegracaoProtheus(riRECEPCAOPRODUTO, idTexto, encerrando ? 0 : 2, "")) {
        recusa = true;
        forms::Abort();
      }
    });
  } catch (const std::exception&) {
    w.MainTable.CancelUpdates();
    Reabre(w, id);
    if (recusa) return;
    // A failed apply (or any other failure of the unit) is raised once: the error dialog shows it.
    throw;
  }
  auto etiquetasPallets = [&] {
    if (!aposPallets) return;
    try {
      aposPallets();
    } catch (...) {
      Reabre(w, id);
      throw;
    }
  };
  try {
    EnviaWebhookRecebimento(idTexto, encerrando ? "I" : "D");
  } catch (const std::exception& e) {
    std::string mensagem = e.what();
    try {
      RestauraCarimbos(id, antes, encerrando);
    } catch (const std::exception& r) {
      mensagem += std::string("\r") + "A recepção não pôde voltar ao estado anterior: " + r.what();
    }
    w.MainTable.CancelUpdates();
    forms::MessageDlg(mensagem, forms::mtError, {forms::mbOK});
    Reabre(w, id);
    etiquetasPallets();
    return;
  }
  w.MainTable.CommitUpdates();
  etiquetasPallets();
  w.MainTableAfterScroll();
  Reabre(w, id);
}

void Encerra(TF_Recepcao_Produto& w) {
  if (!Confirma("Confirma encerramento ?")) return;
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
  if (!Confirma("Confirma desfazer encerramento ?")) return;
  const double id = Campo(w, "ID_RECEPCAO_PRODUTO").AsFloat();
  if (Campo(w, "TIPO_DOCUMENTO").AsString() == "N") {
    auto q = Consulta({"SELECT n.situacao, p.recepcao_fisica",
                       "  FROM veska_ven.recepcao_produto r, veska_ven.entidade e, veska_mat.nota_entrada n,",
                       "       veska_mat.nota_entrada_parametros p", " WHERE r.id_recepcao_produto = :id",
                       "   AND e.id_entidade = r.id_entidade",
                       "   AND n.nota_entrada = r.numero_nota_entrada", "   AND n.serie = r.serie",
                       "   AND NVL(n.codigo_fornecedor, n.codigo_cliente) = e.codigo_entidade",
                       "   AND p.codigo_empresa(+) = r.codigo_empresa"});
    q->ParamByName("id").SetAsFloat(id);
    q->Open();
    if (!q->IsEmpty() && q->Fields(0).AsString() == "F" && q->Fields(1).AsString() == "O")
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
    auto q = Consulta({"UPDATE veska_pcp.pallet SET situacao = 'C' WHERE id_pallet IN (" + lista + ")"});
    q->ExecSQL();
    return nullptr;
  };
  return p;
}

TPalletsEncerramento& PalletsEncerramento() {
  static TPalletsEncerramento pallets = PalletsPadrao();
  return pallets;
}

void EncerraRecepcao(TF_Recepcao_Produto& lista) {
  if (!lista.MainTable.Active() || lista.MainTable.IsEmpty()) return;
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
