// The item insert of the detail window (rows, hook racks, RFID link, pallet, labels and sounds),
// the box label and its settings, and pallet placement.
//
// One call of GravaItemRecepcao is one unit of work: it opens a transaction or joins the one the
// weighing opened, and its rows go in a savepoint of their own, so a failure undoes exactly what
// the call wrote. What follows a received box outside the database (label batches, pallet labels,
// the confirmation panel, the OK sound) starts only after the outermost commit.
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <vector>

#include "base/C_PesquisaGlobal5.h"
#include "base/FalhaBanco.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "peripherals/U_ImpressaoEtiquetaInternaGRF.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_PalletCaixaRecebida.h"
#include "reception/U_PalletRecepcao.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

using recepcao::NumeroDoValor;
using recepcao::TextoDoEdit;
using recepcao::ValorVazio;

// The scratch key of the layouts whose graphic files the graphic-file dialog offers.
constexpr int kChaveLayoutsGRF = 99;

// The session behind the database name that Configura gives its queries, so the insert's
// transaction and those queries name the same database.
db::Session& Sessao() {
  return db::TDatabase::Find("Data_Base")->GetSession();
}

// A value of the first row of a query; Null when it has none.
db::Variant CampoDe(db::TQuery& q, const char* nome) {
  // A closed query counts as having no row, so callers can read settings from queries that may not
  // be open yet and get Null instead of an error.
  if (!q.Active() || q.IsEmpty()) return db::Variant();
  return q.FieldByName(nome).Value();
}

// Names the query and gives it its text without opening it; parameters are filled in just before
// each opening, as AbreLinhaProduto does.
void Configura(db::TQuery& q, const char* nome, std::vector<std::string> sql) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(sql);
}

// Work that starts after the commit never reaches the insert's error handling: its own failure is
// shown and the rest still runs.
std::function<void()> Isolado(std::function<void()> trabalho) {
  // An abort is caught ahead of the general handler and ends the work without a message, since it
  // is the quiet way to stop. Any other standard exception ends in a dialog here and does not
  // travel back to the commit that started the work.
  return [trabalho = std::move(trabalho)] {
    try {
      trabalho();
    } catch (const forms::EAbort&) {
    } catch (const std::exception& e) {
      forms::MessageDlg(base::TextoFalha(e), forms::mtError, {forms::mbOK});
    }
  };
}

// The description of the number typed in an edit ("< Nenhum >" for an empty edit); a number that
// names no row shows the message.
void MostraDescricao(QLineEdit* edit, QLabel* descricao, const char* tabela, const char* chave,
                     const std::string& condicao, const char* naoEncontrado) {
  const std::string texto = forms::Trim(edit->text().toStdString());
  if (texto.empty()) {
    descricao->setText(QStringLiteral("< Nenhum >"));
    return;
  }
  double numero = 0;
  // Text that is not a number is treated like a number without a row: "12a" skips the lookup,
  // leaves valor Null and ends in the same message as an unknown code. The condition narrows the
  // lookup further, so a row that exists but fails it is also reported as not found.
  const db::Variant valor = forms::TryStrToFloat(texto, numero)
                                ? BuscaCampo(tabela, "DESCRICAO", chave, condicao, db::Variant(numero))
                                : db::Variant();
  if (valor.IsNull()) {
    descricao->clear();
    ExibeMensagem(naoEncontrado, 25, false);
    return;
  }
  descricao->setText(QString::fromStdString(valor.AsString()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up.

void TF_Recepcao_Produto_Detalhe::ConectaGravacao() {
  // The outer join keeps a product whose line code has no line: the query still returns its row,
  // with the product columns filled and ORIGEM and VALIDA_PALLETIZACAO_EXPEDICAO Null.
  // DefineLayoutEtiqueta and PaletizaAutomatico both read this query and cope with those Nulls.
  Configura(Q_LinhaProduto, "Q_LinhaProduto",
            {"SELECT /*PRG #000*/ l.sequencial_linha SEQUENCIAL_LINHA, l.origem ORIGEM,",
             "       l.valida_palletizacao_expedicao VALIDA_PALLETIZACAO_EXPEDICAO,",
             "       p.forma_movimentacao FORMA_MOVIMENTACAO, p.sequencial_produto SEQUENCIAL_PRODUTO",
             "  FROM veska_ven.linha l, veska_ven.produto p", " WHERE l.codigo_linha(+) = p.codigo_linha",
             "   AND p.sequencial_produto = :sequencial_produto"});
  if (auto* layout = pnlPesagemConfirmada->layout())
    layout->addWidget(new QLabel(QStringLiteral("Retire a peça da Balança"), pnlPesagemConfirmada));

  // Both check boxes run the same handler because the printer port panel and the label layout
  // depend on the two together.
  forms::Connect(cbPaletizar, &QCheckBox::clicked, this, [this] { cbPaletizarClick(); });
  forms::Connect(cbImprimeEtq, &QCheckBox::clicked, this, [this] { cbPaletizarClick(); });
  forms::Connect(btnCarregarGRF, &QToolButton::clicked, this, [this] { btnCarregarGRFClick(); });
  forms::Connect(btnLayoutEtiqueta, &QToolButton::clicked, this, [this] { btnLayoutEtiquetaClick(); });
  forms::Connect(b_Psqidioma, &QToolButton::clicked, this, [this] { b_PsqidiomaClick(); });
  forms::Connect(cbPortaImpressora, &QComboBox::currentTextChanged, this,
                 [this] { cbPortaImpressoraChange(); });
  auto& layout = forms::Events(edtLayoutEtiqueta);
  layout.OnExit = [this] { edtLayoutEtiquetaExit(); };
  layout.OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { edtLayoutEtiquetaKeyDown(key); };
  layout.OnKeyPress = [this](QChar& key) { edtLayoutEtiquetaKeyPress(key); };
  auto& idioma = forms::Events(edtIdioma);
  idioma.OnExit = [this] { edtIdiomaExit(); };
  idioma.OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { edtIdiomaKeyDown(key); };
  idioma.OnKeyPress = [this](QChar& key) { edtIdiomaKeyPress(key); };
  forms::Events(SpinGancheira).OnExit = [this] { SpinGancheiraExit(); };
}

void TF_Recepcao_Produto_Detalhe::AbrePlayerOK() {
  // The file is looked up once here and the answer kept, so TocaSomOK passes on the stored flag
  // instead of testing the file for each box. Run this again if PlayerOK changes.
  PlayerOKEnabled = forms::SoundFileExists(PlayerOK);
}

// ---------------------------------------------------------------------------------------------
// Item insert.

void TF_Recepcao_Produto_Detalhe::GravaItemRecepcao(int QuantidadeEtiquetas, int TamanhoNumeroCaixa,
                                                    const std::string& NumeroCaixa, double Peso,
                                                    double SequencialProduto, double Quantidade,
                                                    double TaraTotal, double TaraEmbalagem, double TaraCaixa,
                                                    double DataProducao, const db::Variant& DestinoRecepcao,
                                                    const db::Variant& IdIdioma, bool ImprimirEtiqueta,
                                                    bool PalletizarAutomatico) {
  recepcao::TCaixaGravacao caixa;
  caixa.QuantidadeEtiquetas = QuantidadeEtiquetas;
  caixa.TamanhoNumeroCaixa = TamanhoNumeroCaixa;
  caixa.NumeroCaixa = NumeroCaixa;
  caixa.Peso = Peso;
  caixa.SequencialProduto = SequencialProduto;
  caixa.Quantidade = Quantidade;
  caixa.TaraTotal = TaraTotal;
  caixa.TaraEmbalagem = TaraEmbalagem;
  caixa.TaraCaixa = TaraCaixa;
  caixa.DataProducao = DataProducao;
  caixa.DestinoRecepcao = DestinoRecepcao;
  caixa.IdIdioma = IdIdioma;
  // Starts as a failure and turns true on the last line of the method, so a caller that reads it
  // afterwards sees false for a refused, aborted or failed insert.
  retornoFuncaoLDE = false;
  db::Session& sessao = Sessao();
  // The reception, company and port are read once, before the unit of work. The same idRecepcao
  // serves the insert and the requery at the end, whatever happens in between.
  const double idRecepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  const int empresa = lista_.Empresa();
  const std::string porta = forms::Trim(cbPortaImpressora->currentText().toStdString());
  bool gravou = false;
  {
    // Built inside the try, so that a failure to open the transaction reaches the handlers below
    // as well; that is why they test the optional before rolling back. The enclosing braces end
    // the unit before the item query is reopened.
    std::optional<db::UnitOfWork> unidade;
    try {
      unidade.emplace(sessao);
      size_t linhas = 0;
      sessao.Atomically([&] {
        EtiquetaCaixa.Esquece();
        const recepcao::TDadosGravacao dados = DadosGravacao(idRecepcao);
        // isVisibleTo asks whether the panel would show within this window, which holds even while
        // the window itself is hidden. A checked cbPaletizar counts only together with a shown
        // panel.
        const bool painel = pnlPaletizar->isVisibleTo(this);
        recepcao::TPalletCaixaRecebida pallets(*F_FramePaletizar1, painel, cbPaletizar->isChecked() && painel,
                                               idRecepcao);
        // Grava does the inserting and calls these steps back for what depends on the window: the
        // hook rack, the next box number, the pallet and the work that follows a row. They capture
        // locals by reference, so they must not outlive this block.
        recepcao::TPassosGravacao passos;
        // Zero stands for "no hook rack". The step below relies on it: a row with gancheira 0 gets
        // a box label, a row with a rack does not.
        passos.gancheira = [this] { return UsaEtiquetaGancheira() ? GravaGancheira() : 0.0; };
        // A SequenciaCaixa function, when one is set, takes the place of the window's own
        // numbering.
        passos.proximaSequencia = [this] {
          return SequenciaCaixa ? SequenciaCaixa() : BuscaProximaSequenceCaixa();
        };
        passos.pallet = [&](double produto) {
          return pallets.PalletDaCaixa(produto, NumeroDoValor(dados.almoxarifado));
        };
        // Runs for a row already written but not yet committed, so a throw from the tag link or
        // the pallet work undoes the row too. Labels are merely noted here; printing them is left
        // until the rows of the call are done.
        passos.depois = [&](const recepcao::TLinhaGravada& linha) {
          if (terminal_utiliza_rfid && produto_utiliza_rfid) VinculaTagCarretilha(linha.item);
          pallets.DepoisDaCaixa(SequencialProduto, linha.pallet);
          if (ImprimirEtiqueta && linha.gancheira == 0) EtiquetaCaixa.Anota(linha.item);
          if (PalletizarAutomatico) AdicionaCaixaPallet(linha.item);
        };
        const std::vector<recepcao::TLinhaGravada> gravadas = GravacaoCaixa.Grava(caixa, dados, passos);
        linhas = gravadas.size();
        // Labels last, each checked now with its batch started after the commit: first the pallet
        // labels (an unusable pallet layout refuses the whole call), then the box labels.
        pallets.ImprimeEtiquetas(empresa, porta);
        // The rack label is noted once, from the last row, and not row by row. If three rows come
        // back and the last has rack 7, one label is noted, for rack 7 with the third row's item;
        // if the last has rack 0, no rack label is noted.
        if (!gravadas.empty() && gravadas.back().gancheira != 0)
          EtiquetaCaixa.AnotaGancheira(gravadas.back().item, gravadas.back().gancheira);
        EtiquetaCaixa.ImprimeAnotadas(ConfiguracaoEtiqueta(), [this] { AvisaSemPortaImpressora(); });
      });
      // Registered after the savepoint has ended well, so a failed insert announces nothing. There
      // is one registration per row: a call that wrote 3 rows shows the panel and plays the sound
      // 3 times. Isolado keeps a failing sound or panel from looking like a failed insert.
      for (size_t i = 0; i < linhas; ++i)
        unidade->AfterCommit(Isolado([this] {
          exibirMensagemPesagemRealizada();
          TocaSomOK();
        }));
      unidade->Commit();
      gravou = true;
    } catch (const forms::EAbort&) {
      // Its message was shown where it was raised.
      if (unidade) unidade->Rollback();
      DevolveTagDesfeita();
    } catch (const std::exception& e) {
      // The rollback comes before the message box, which waits for the user, so this unit's work
      // is not kept open while the text is being read.
      if (unidade) unidade->Rollback();
      DevolveTagDesfeita();
      forms::MessageDlg(std::string("Problemas ao Gravar o Item da Recepção!\r") + base::TextoFalha(e),
                        forms::mtError, {forms::mbOK});
    }
  }
  // Reopened after success and failure alike, so the grid's data matches what the database holds
  // now; the cursor then goes to the product of this call.
  Q_Item_Recepcao_Produto.Close();
  Q_Item_Recepcao_Produto.ParamByName("id_recepcao_produto").SetAsFloat(idRecepcao);
  Q_Item_Recepcao_Produto.Open();
  Q_Item_Recepcao_Produto.Locate("SEQUENCIAL_PRODUTO", db::Variant(SequencialProduto));
  HabilitaNotaEntrada();
  // Raised last, after the commit and the requery, so true also means that the item query has been
  // refreshed.
  if (gravou) retornoFuncaoLDE = true;
}

// Collects what the insert needs from the window, the reception type and the list's parameters, so
// that GravacaoCaixa does not read the controls itself. It is called anew for each insert because
// the user may change the fields between boxes.
recepcao::TDadosGravacao TF_Recepcao_Produto_Detalhe::DadosGravacao(double idRecepcao) {
  const recepcao::TipoRecepcao& tipo = recepcao::RegrasTipo(Tipo());
  recepcao::TDadosGravacao d;
  d.idRecepcao = idRecepcao;
  d.almoxarifado = Campo("Código Almoxarifado").Value();
  d.formaEntrada = FormaEntrada();
  d.numeroNotaEntrada = Campo("Número Nota Entrada").Value();
  d.nomeTerminal = nomeTerminal;
  d.rastreado = tipo.rastreado;
  d.rastrSequencia = RastrSequencia;
  d.rastrBanda = RastrBanda;
  d.rastrId = RastrID;
  // The slaughter date counts when the parameter is 1 or the type is tracked, and then only if it
  // is positive. With the parameter at 0 and an untracked type, a filled data_abate is still sent
  // as 0.
  const bool abate = (ParametroLista("UTILIZA_DATA_ABATE_RECEPCAO") == 1 || tipo.rastreado) && data_abate > 0;
  d.dataAbate = abate ? data_abate : 0;
  // The text is parsed only when the parameter is 1. A blank or invalid date leaves temValidade
  // false, so read dataValidade only after testing that flag.
  d.temValidade = ParametroLista("UTILIZA_DATA_VALIDADE_RECEPCAO") == 1 &&
                  forms::TryStrToDate(TextoDoEdit(cxDataValidade), d.dataValidade);
  const std::string lote = TextoDoEdit(EdtNumeroLote);
  // An empty batch number goes out as Null and not as an empty text, even with the parameter on.
  d.numeroLote = ParametroLista("UTILIZA_NUMERO_LOTE_RECEPCAO") == 1 && !lote.empty() ? db::Variant(lote)
                                                                                      : db::Variant();
  d.sif = edtSif->Value();
  d.produtoOrigem = vSequencial_produto_composto;
  d.quantidadeGancheira = SpinGancheira->value();
  d.pesoGancheira = peso_item;
  d.arredondaGancheira = vArredondaPesoGancheira != 0;
  d.codigoFabrica = CodigoFabrica;
  return d;
}

double TF_Recepcao_Produto_Detalhe::GravaGancheira() {
  // The production line id belongs to a single rack: it is cleared after the rack is saved, so the
  // next one does not inherit it. If the save throws, the clearing is not reached and the id
  // stays.
  const double h =
      GravacaoCaixa.GravaGancheira({lista_.Empresa(), Campo("ID_DESTINO_RECEPCAO_PRODUTO").Value(),
                                    TextoDoEdit(edProduto), v_id_linha_producao});
  v_id_linha_producao = 0;
  return h;
}

bool TF_Recepcao_Produto_Detalhe::UsaEtiquetaGancheira() {
  // The conditions must hold together: a reception type with rack labels, entry form B or M, both
  // check boxes and vUtilizaGancheira. The insert and SpinGancheiraExit share this test, so the
  // piece count is remembered under the same conditions in which a rack is written.
  const char forma = FormaEntrada();
  return recepcao::RegrasTipo(Tipo()).etiquetaGancheira && (forma == 'B' || forma == 'M') &&
         cbGancheira->isChecked() && cbImprimeEtq->isChecked() && vUtilizaGancheira;
}

void TF_Recepcao_Produto_Detalhe::exibirMensagemPesagemRealizada() {
  // The window's layout keeps the panel under the weighing group, across its width.
  pnlPesagemConfirmada->setVisible(FormaEntrada() == 'B');
  // For other entry forms the label is left as it was, while the panel above is hidden.
  if (FormaEntrada() == 'B') lblRetireCaixa->setVisible(false);
}

void TF_Recepcao_Produto_Detalhe::TocaSomOK() {
  recepcao::TocaSom(PlayerOKEnabled, PlayerOK);
}

void TF_Recepcao_Produto_Detalhe::SpinGancheiraExit() {
  if (UsaEtiquetaGancheira()) vQuantidadePecaGancheira = SpinGancheira->value();
}

// ---------------------------------------------------------------------------------------------
// Box label and label settings.

void TF_Recepcao_Produto_Detalhe::ImprimeEtiquetaCaixa(double IdItemRecepcao, double IdGancheira) {
  // Prints one label directly, as reprinting needs. The insert takes the other route, noting its
  // labels and printing them together, but both read ConfiguracaoEtiqueta and share the warning
  // about a missing port.
  EtiquetaCaixa.Imprime(ConfiguracaoEtiqueta(), IdItemRecepcao, IdGancheira,
                        [this] { AvisaSemPortaImpressora(); });
}

recepcao::TConfiguracaoEtiquetaCaixa TF_Recepcao_Produto_Detalhe::ConfiguracaoEtiqueta() {
  recepcao::TConfiguracaoEtiquetaCaixa cfg;
  // This is the layout last chosen by DefineLayoutEtiqueta, which must therefore have run for the
  // product whose label is about to be printed.
  cfg.layoutCaixa = vIdLayoutEtiqueta;
  cfg.layoutGancheira = NumeroDoValor(CampoDe(Q_Parametros, "LAYOUT_GANCHEIRA"));
  cfg.imprimeTesteira = cbImprimeEtq->isChecked();
  cfg.empresa = lista_.Empresa();
  cfg.porta = forms::Trim(cbPortaImpressora->currentText().toStdString());
  cfg.idRecepcao = Campo("ID_RECEPCAO_PRODUTO").Value();
  cfg.terminal = nomeTerminal;
  return cfg;
}

std::vector<TF_Recepcao_Produto_Detalhe::TEtiquetaDevida> TF_Recepcao_Produto_Detalhe::EtiquetasDevidas() {
  return recepcao::EtiquetasDevidas(Campo("ID_RECEPCAO_PRODUTO").Value(), nomeTerminal);
}

int TF_Recepcao_Produto_Detalhe::ReimprimeEtiquetasDevidas(const std::vector<TEtiquetaDevida>* escolhidas) {
  // A due label with a pallet id goes to the pallet frame, any other to the box label. The
  // callback answers false when DefineLayoutEtiqueta finds that no label can be printed for the
  // product.
  return recepcao::ReimprimeEtiquetasDevidas(
      Campo("ID_RECEPCAO_PRODUTO").Value(), nomeTerminal,
      [this](const TEtiquetaDevida& e, double produto) {
        if (e.IdPallet != 0) {
          // Recorded again by the frame's own start.
          F_FramePaletizar1->PreparaLayoutPallet(lista_.Empresa());
          F_FramePaletizar1->ImprimeEtiquetaPallet(
              e.IdPallet, lista_.Empresa(), forms::Trim(cbPortaImpressora->currentText().toStdString()));
          return true;
        }
        // Needed for each label, because the labels may belong to different products and the
        // layout lives in one field of the window.
        if (!DefineLayoutEtiqueta(produto)) return false;
        ImprimeEtiquetaCaixa(e.IdItemRecepcao, e.IdGancheira);
        return true;
      },
      escolhidas);
}

void TF_Recepcao_Produto_Detalhe::AbreLinhaProduto(double sequencialProduto) {
  // The query is closed first so that the new parameter takes effect, then stays open on this
  // product; later calls compare its SEQUENCIAL_PRODUTO to tell whether it can be reused.
  Q_LinhaProduto.Close();
  Q_LinhaProduto.ParamByName("sequencial_produto").SetAsFloat(sequencialProduto);
  Q_LinhaProduto.Open();
}

// Chooses the layout from the product's origin and movement, shows it in the edit, stores it in
// vIdLayoutEtiqueta and answers whether a label can be printed. Some callers want only the side
// effects: cbPaletizarClick ignores the answer.
bool TF_Recepcao_Produto_Detalhe::DefineLayoutEtiqueta(double sequencialProduto) {
  // The open row is reused for the same product. A row with an empty ORIGEM is read again each
  // time, so a line assigned to the product in the meantime is picked up.
  if (!Q_LinhaProduto.Active() ||
      NumeroDoValor(CampoDe(Q_LinhaProduto, "SEQUENCIAL_PRODUTO")) != sequencialProduto ||
      ValorVazio(CampoDe(Q_LinhaProduto, "ORIGEM")))
    AbreLinhaProduto(sequencialProduto);
  const std::string origem = forms::UpperCase(forms::Trim(CampoDe(Q_LinhaProduto, "ORIGEM").AsString()));
  const std::string movimentacao =
      forms::UpperCase(forms::Trim(CampoDe(Q_LinhaProduto, "FORMA_MOVIMENTACAO").AsString()));
  const db::Variant testeira = lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
                                   ? lista_.Q_Parametros.FieldByName("ID_LAYOUT_TESTEIRA_RECEPCAO").Value()
                                   : db::Variant();
  double layout = 0;
  if (origem == "T") {
    layout = NumeroDoValor(lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
                               ? lista_.Q_Parametros.FieldByName("ID_LAYOUT_TENDAL_RECEPCAO").Value()
                               : db::Variant());
    pnlLayoutIndustrializado->setVisible(false);
  } else if ((origem == "E" || origem == "I") && movimentacao == "L") {
    if (forms::Trim(edtLayoutEtiqueta->text().toStdString()).empty())
      edtLayoutEtiqueta->setText(ValorVazio(testeira)
                                     ? QString()
                                     : QString::fromStdString(forms::FloatToStr(NumeroDoValor(testeira))));
    double digitado = 0;
    // Text that is not a number leaves the layout at 0, which means no layout and so no label.
    if (forms::TryStrToFloat(forms::Trim(edtLayoutEtiqueta->text().toStdString()), digitado))
      layout = digitado;
    pnlLayoutIndustrializado->setVisible(cbImprimeEtq->isChecked());
  } else {
    layout = NumeroDoValor(testeira);
    pnlLayoutIndustrializado->setVisible(false);
  }
  // The edit shows the layout really in use, and 0 is shown as empty. Setting the text does not
  // fire the exit event, so the handler is called by hand to refresh the description, which
  // becomes "< Nenhum >" for an empty edit.
  edtLayoutEtiqueta->setText(layout == 0 ? QString() : QString::fromStdString(forms::FloatToStr(layout)));
  edtLayoutEtiquetaExit();
  vIdLayoutEtiqueta = layout;
  const bool rfid = terminal_utiliza_rfid && produto_utiliza_rfid;
  const bool semPorta = forms::Trim(cbPortaImpressora->currentText().toStdString()).empty();
  // Warns only where the port is the one thing missing: printing is on, a layout exists and RFID
  // does not replace the label. With printing off or no layout, a port would not help, so nothing
  // is said.
  if (cbImprimeEtq->isChecked() && layout != 0 && !rfid && semPorta) AvisaSemPortaImpressora();
  return cbImprimeEtq->isChecked() && !semPorta && layout != 0 && !rfid;
}

void TF_Recepcao_Produto_Detalhe::AvisaSemPortaImpressora() {
  if (avisouSemPortaImpressora_) return;
  // Set before the message is shown, so a call that arrives while it is on screen returns at once.
  // While the flag is set, later boxes do not repeat the warning.
  avisouSemPortaImpressora_ = true;
  ExibeMensagem("Atenção! Nenhuma porta de impressora selecionada. A etiqueta não será impressa!", 19, false);
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaExit() {
  // Accepts active layouts of the current company, the same filter as the search behind
  // btnLayoutEtiqueta, so a layout picked there is also found here.
  MostraDescricao(edtLayoutEtiqueta, txtEtiqueta, "VESKA_VEN.LAYOUT_EXP", "ID_LAYOUT_EXP",
                  "ATIVO = 1 AND CODIGO_EMPRESA = " + std::to_string(lista_.Empresa()),
                  "Layout Etiqueta informado não encontrado!");
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaKeyDown(int& key) {
  // F3 acts as a click on the search button, and does nothing while that button is hidden or
  // disabled.
  if (key == Qt::Key_F3 && btnLayoutEtiqueta->isVisibleTo(this) && btnLayoutEtiqueta->isEnabled())
    btnLayoutEtiqueta->click();
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaKeyPress(QChar& key) {
  // Lets digits and backspace (character 8) through; any other key becomes the null character,
  // which drops it. This looks at typed keys, so the exit handler still checks that the whole text
  // is a number.
  if (!(key >= QLatin1Char('0') && key <= QLatin1Char('9')) && key != QChar(8)) key = QChar(0);
}

void TF_Recepcao_Produto_Detalhe::btnLayoutEtiquetaClick() {
  if (forms::CanFocus(edtLayoutEtiqueta)) SetActiveControl(edtLayoutEtiqueta);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT id_layout_exp \"Código\", descricao \"Descrição\" FROM veska_ven.layout_exp WHERE ativo = 1 "
      "AND codigo_empresa = " +
          std::to_string(lista_.Empresa()),
      1, 2, 3, pgWordSearch, "");
  // Null means nothing was chosen: the edit and its description stay as they were.
  if (v.IsNull()) return;
  edtLayoutEtiqueta->setText(QString::fromStdString(forms::FloatToStr(v.AsFloat())));
  edtLayoutEtiquetaExit();
}

void TF_Recepcao_Produto_Detalhe::edtIdiomaExit() {
  // The empty condition accepts any language row, unlike the layout lookup with its filter by
  // company and active flag.
  MostraDescricao(edtIdioma, lblDescIdioma, "VESKA_PCP.IDIOMA", "ID_IDIOMA", "",
                  "Idioma informado não encontrado!");
}

void TF_Recepcao_Produto_Detalhe::edtIdiomaKeyDown(int& key) {
  if (key == Qt::Key_F3 && b_Psqidioma->isVisibleTo(this) && b_Psqidioma->isEnabled()) b_Psqidioma->click();
}

void TF_Recepcao_Produto_Detalhe::edtIdiomaKeyPress(QChar& key) {
  if (!(key >= QLatin1Char('0') && key <= QLatin1Char('9')) && key != QChar(8)) key = QChar(0);
}

void TF_Recepcao_Produto_Detalhe::b_PsqidiomaClick() {
  const db::Variant v = F_PesquisaGlobal5->Open(
      "select /*PRG #315*/ descricao \"Descrição\", id_idioma \"Código\" from veska_pcp.idioma", 2, 1, 1,
      pgWordSearch, "");
  if (v.IsNull()) return;
  // The text is set by code, so the exit handler is called next to bring the description in line
  // with the new number.
  edtIdioma->setText(QString::fromStdString(forms::FloatToStr(v.AsFloat())));
  edtIdiomaExit();
}

void TF_Recepcao_Produto_Detalhe::cbPortaImpressoraChange() {
  // The frame keeps its own copy of the port, so it has to be told of each change made in the
  // combo box.
  F_FramePaletizar1->porta_impressora = cbPortaImpressora->currentText().toStdString();
}

void TF_Recepcao_Produto_Detalhe::btnCarregarGRFClick() {
  // The unique_ptr destroys the dialog when this handler ends, instead of leaving it to the parent
  // window, which would keep one more dialog for each click.
  auto janela = std::make_unique<TF_ImpressaoEtiquetaInternaGRF>(this);
  // Emptied before filling, so the dialog does not offer layouts left from an earlier opening. The
  // list must be complete before ShowModal, which returns only when the dialog closes.
  LimpaClausulaIn(kChaveLayoutsGRF);
  auto lista = [&](const char* nome) {
    return lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
               ? lista_.Q_Parametros.FieldByName(nome).Value()
               : db::Variant();
  };
  // A layout that is not configured is left out.
  for (const db::Variant& v :
       {lista("ID_LAYOUT_TESTEIRA_RECEPCAO"), lista("ID_LAYOUT_TENDAL_RECEPCAO"),
        CampoDe(Q_PalletGRF, "LAYOUT_PALLET_HOMOGENEO"), CampoDe(Q_Parametros, "LAYOUT_GANCHEIRA")})
    if (!ValorVazio(v)) GravaClausulaIn(kChaveLayoutsGRF, db::Variant(v.AsFloat()));
  janela->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// Pallet placement.

void TF_Recepcao_Produto_Detalhe::cbPaletizarClick() {
  // Palletizing is refused without a configured printer. Clearing the box by code does not emit
  // clicked, so this handler is not entered again, and the abort then stops it before any panel is
  // changed.
  if (cbPaletizar->isChecked() && ValorVazio(CampoDe(qryParametroBalancaLeitor, "PORTA_IMPRESSORA_1"))) {
    forms::MessageDlg(
        "Atenção! É para realizar Paletização é necessário configurar a Impressora nos Parametros de "
        "Produto/Estação de Trabalho/Impressoras. Por favor, verifique!",
        forms::mtError, {forms::mbOK});
    cbPaletizar->setChecked(false);
    forms::Abort();
  }
  pnlPaletizar->setVisible(cbPaletizar->isChecked());
  // The port is needed by pallet labels and box labels alike, so either check box keeps the panel
  // on show.
  pnlPortaImpressora->setVisible(cbPaletizar->isChecked() || cbImprimeEtq->isChecked());
  const std::string codigo = forms::Trim(edProduto->text().toStdString());
  if (codigo.empty()) {
    pnlLayoutIndustrializado->setVisible(false);
  } else {
    // The aggregate gives one row even if several products share the code, in which case the
    // lowest number wins; for an unknown code the value is Null.
    DefineLayoutEtiqueta(NumeroDoValor(recepcao::ValorConsulta(
        "SELECT MIN(sequencial_produto) FROM veska_ven.produto WHERE codigo_produto = :codigo",
        {{"codigo", codigo}})));
  }
  if (pnlPaletizar->isVisibleTo(this)) {
    F_FramePaletizar1->PrepararFrame(lista_.Empresa(), ProdutoAtual(), 1, 0,
                                     Campo("ID_RECEPCAO_PRODUTO").AsFloat(), "R");
    // Handed over here too, because the change event does not fire for a port that was selected
    // before and not touched since.
    F_FramePaletizar1->porta_impressora = cbPortaImpressora->currentText().toStdString();
  }
}

bool TF_Recepcao_Produto_Detalhe::PaletizaAutomatico(double sequencialProduto) {
  // Opens the product's line unless it is already loaded, so the flag read below belongs to the
  // product asked about and not to the previous one.
  if (!Q_LinhaProduto.Active() ||
      NumeroDoValor(CampoDe(Q_LinhaProduto, "SEQUENCIAL_PRODUTO")) != sequencialProduto)
    AbreLinhaProduto(sequencialProduto);
  // The order matters: the query is known to be open and to have a row before its field is read.
  // Besides the parameter, a configured pallet and a line that validates palletizing are both
  // required.
  return ParametroLista("PALLETIZA_AUTOMATICO_RECEPCAO") == 1 && lista_.Q_Parametros.Active() &&
         !lista_.Q_Parametros.IsEmpty() &&
         !ValorVazio(lista_.Q_Parametros.FieldByName("ID_PALLET_RECEPCAO_PRODUTO").Value()) &&
         NumeroDoValor(CampoDe(Q_LinhaProduto, "VALIDA_PALLETIZACAO_EXPEDICAO")) == 1;
}

void TF_Recepcao_Produto_Detalhe::AdicionaCaixaPallet(double IdItemRecepcao) {
  // Without a parameter row the configured pallet is 0. The insert calls this from its step after
  // each row, still inside the savepoint, so an exception here takes the box back with it.
  const double configurado =
      lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
          ? NumeroDoValor(lista_.Q_Parametros.FieldByName("ID_PALLET_RECEPCAO_PRODUTO").Value())
          : 0;
  recepcao::AdicionaCaixaPalletConfigurado(IdItemRecepcao, configurado, false,
                                           [](const std::string& texto) { ExibeMensagem(texto, 22, false); });
}
