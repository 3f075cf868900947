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
#include "reception/U_PalletRecepcao.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace {

// The scratch key of the layouts whose graphic files the graphic-file dialog offers.
constexpr int kChaveLayoutsGRF = 99;

db::Session& Sessao() {
  return db::TDatabase::Find("Data_Base")->GetSession();
}

bool Vazio(const db::Variant& v) {
  return v.IsNull() || forms::Trim(v.AsString()).empty();
}
double Numero(const db::Variant& v) {
  return Vazio(v) ? 0 : v.AsFloat();
}
db::Variant NuloSeZero(double v) {
  return v == 0 ? db::Variant() : db::Variant(v);
}

// A value of the first row of a query; Null when it has none.
db::Variant CampoDe(db::TQuery& q, const char* nome) {
  if (!q.Active() || q.IsEmpty()) return db::Variant();
  return q.FieldByName(nome).Value();
}

void Configura(db::TQuery& q, const char* nome, std::vector<std::string> sql) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(sql);
}

// Work that starts after the commit never reaches the insert's error handling: its own failure is
// shown and the rest still runs.
std::function<void()> Isolado(std::function<void()> trabalho) {
  return [trabalho = std::move(trabalho)] {
    try {
      trabalho();
    } catch (const forms::EAbort&) {
    } catch (const std::exception& e) {
      forms::MessageDlg(e.what(), forms::mtError, {forms::mbOK});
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
  Configura(Q_LinhaProduto, "Q_LinhaProduto",
            {"SELECT /*PRG #000*/ l.sequencial_linha SEQUENCIAL_LINHA, l.origem ORIGEM,",
             "       l.valida_palletizacao_expedicao VALIDA_PALLETIZACAO_EXPEDICAO,",
             "       p.forma_movimentacao FORMA_MOVIMENTACAO, p.sequencial_produto SEQUENCIAL_PRODUTO",
             "  FROM veska_ven.linha l, veska_ven.produto p", " WHERE l.codigo_linha(+) = p.codigo_linha",
             "   AND p.sequencial_produto = :sequencial_produto"});
  Configura(
      Q_AddItemRecepcao, "Q_AddItemRecepcao",
      {"INSERT /*PRG #000*/ INTO veska_ven.item_recepcao_produto",
       "  (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, numero_caixa, "
       "codigo_almoxarifado,",
       "   quantidade, peso, forma_entrada, usuario, data_producao, id_destino_recepcao_produto,",
       "   tara_embalagem, tara_caixa, tara_total, id_idioma, sequencia_rastreabilidade, banda,",
       "   id_recepcao_item_rastreado, data_abate, data_validade, numero_lote, id_gancheira,",
       "   quantidade_gancheira, sif, etiqueta_fornecedor, id_pallet, numero_nota_entrada, nome_terminal,",
       "   sequencial_produto_origem)", "VALUES",
       "  (:ID_ITEM_RECEPCAO_PRODUTO, :ID_RECEPCAO_PRODUTO, :SEQUENCIAL_PRODUTO, :NUMERO_CAIXA,",
       "   :CODIGO_ALMOXARIFADO, :QUANTIDADE, :PESO, :FORMA_ENTRADA, :USUARIO, :DATA_PRODUCAO,",
       "   :ID_DESTINO_RECEPCAO_PRODUTO, :TARA_EMBALAGEM, :TARA_CAIXA, :TARA_TOTAL,",
       "   DECODE(:ID_IDIOMA, 0, NULL, :ID_IDIOMA), :SEQUENCIA_RASTREABILIDADE, :BANDA,",
       "   DECODE(:ID_RECEPCAO_ITEM_RASTREADO, 0, NULL, :ID_RECEPCAO_ITEM_RASTREADO), :DATA_ABATE,",
       "   :DATA_VALIDADE, :NUMERO_LOTE, DECODE(:ID_GANCHEIRA, 0, NULL, :ID_GANCHEIRA), "
       ":QUANTIDADE_GANCHEIRA,",
       "   :SIF, :ETIQUETA_FORNECEDOR, DECODE(:ID_PALLET, 0, NULL, :ID_PALLET), :NUMERO_NOTA_ENTRADA,",
       "   :NOME_TERMINAL, DECODE(:SEQUENCIAL_PRODUTO_ORIGEM, 0, NULL, :SEQUENCIAL_PRODUTO_ORIGEM))"});
  Configura(
      Q_InserirGancheira, "Q_InserirGancheira",
      {"INSERT INTO veska_pcp.gancheira (id_gancheira, sequencial_produto, id_endereco_almoxarifado,",
       "       id_linha_producao, data_criacao, usuario_criacao, data_desmontagem, usuario_desmontagem)",
       "VALUES (:ID_GANCHEIRA, :SEQUENCIAL_PRODUTO, :ID_ENDERECO_ALMOXARIFADO, :ID_LINHA_PRODUCAO,",
       "        :DATA_CRIACAO, :USUARIO_CRIACAO, NULL, NULL)"});
  Configura(
      Q_CaixaRecepcionada, "Q_CaixaRecepcionada",
      {"SELECT le.id_lote_entrada ID_LOTE_ENTRADA, le.numero_caixa NUMERO_CAIXA, le.peso PESO,",
       "       le.quantidade QUANTIDADE, le.data_producao DATA_PRODUCAO, le.sequencial_produto "
       "SEQUENCIAL_PRODUTO,",
       "       NVL(le.cancelado, 0) CANCELADO, le.id_item_pedido_lote ID_ITEM_PEDIDO_LOTE, le.expedido "
       "EXPEDIDO,",
       "       le.id_ordem_venda ID_ORDEM_VENDA, le.id_idioma ID_IDIOMA", "  FROM veska_pcp.lote_entrada le",
       " WHERE le.id_item_recepcao_produto = :id_item_recepcao_produto"});
  if (auto* layout = pnlPesagemConfirmada->layout())
    layout->addWidget(new QLabel(QStringLiteral("Retire a peça da Balança"), pnlPesagemConfirmada));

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
  retornoFuncaoLDE = false;
  db::Session& sessao = Sessao();
  const double idRecepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  const int empresa = lista_.Empresa();
  const std::string porta = forms::Trim(cbPortaImpressora->currentText().toStdString());
  bool gravou = false;
  {
    std::optional<db::UnitOfWork> unidade;
    try {
      unidade.emplace(sessao);
      int linhas = 0;
      sessao.Atomically([&] {
        if (!recepcao::RecepcaoAbertaNoBanco(idRecepcao)) {
          ExibeMensagem("Recepção encerrada!\rImpossível adicionar algum item.", 20, false);
          forms::Abort();
        }
        std::string b = NumeroCaixa;
        double h = 0;
        double ultimoItem = 0;
        // In row order: the pallet a row filled (label after its close) and the row's box label.
        struct Seguinte {
          double palletEncerrado = 0;
          double etiquetaItem = 0;
        };
        std::vector<Seguinte> seguintes;
        pesoGancheiraLancado = 0;
        const bool paletizando = cbPaletizar->isChecked() && pnlPaletizar->isVisibleTo(this);
        const char forma = FormaEntrada();
        const recepcao::TipoRecepcao& tipo = recepcao::RegrasTipo(Tipo());
        for (int i = 1; i <= QuantidadeEtiquetas; ++i) {
          if (i == 1) {
            if (UsaEtiquetaGancheira()) h = GravaGancheira();
          } else {
            const double sequencia = SequenciaCaixa ? SequenciaCaixa() : BuscaProximaSequenceCaixa();
            double numero = 0;
            b.clear();
            if (TamanhoNumeroCaixa > 0 &&
                forms::TryStrToFloat(forms::FloatToStr(sequencia) + CodigoFabrica, numero))
              b = forms::Trim(
                  forms::FormatFloat(std::string(static_cast<size_t>(TamanhoNumeroCaixa), '0'), numero));
            if (b.empty()) {
              forms::Application::MessageBox(
                  "Problemas ao gerar um numero de caixa novo.\r\nProcesso não concluído na totalidade!",
                  ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONERROR);
              forms::Abort();
            }
          }
          // The same box of the same product is received once per reception.
          if (recepcao::ValorConsulta("SELECT COUNT(*) FROM veska_ven.item_recepcao_produto "
                                      "WHERE id_recepcao_produto = :id AND sequencial_produto = :produto "
                                      "AND numero_caixa = :caixa",
                                      {{"id", idRecepcao}, {"produto", SequencialProduto}, {"caixa", b}})
                  .AsInteger() > 0) {
            ExibeMensagem("Atenção!\rEsta etiqueta já foi recepcionada!", 28, false);
            forms::Abort();
          }
          // The last piece of a hook rack takes the rest, so the pieces add up to the rack's weight.
          if (vArredondaPesoGancheira == 0 && QuantidadeEtiquetas > 1 && i == QuantidadeEtiquetas)
            Peso = static_cast<double>(static_cast<long double>(peso_item) - pesoGancheiraLancado);

          const double item = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
          const double pallet = paletizando ? F_FramePaletizar1->RetornaPallet(
                                                  SequencialProduto,
                                                  Numero(Campo("Código Almoxarifado").Value()), idRecepcao, 0)
                                            : 0;
          const bool abate =
              (ParametroLista("UTILIZA_DATA_ABATE_RECEPCAO") == 1 || tipo.rastreado) && data_abate > 0;
          forms::TDateTime validade = 0;
          const bool temValidade =
              ParametroLista("UTILIZA_DATA_VALIDADE_RECEPCAO") == 1 &&
              forms::TryStrToDate(forms::Trim(cxDataValidade->text().toStdString()), validade);
          const std::string lote = forms::Trim(EdtNumeroLote->text().toStdString());
          const double idioma = Numero(IdIdioma);
          Q_AddItemRecepcao.ParamByName("ID_ITEM_RECEPCAO_PRODUTO").SetAsFloat(item);
          Q_AddItemRecepcao.ParamByName("ID_RECEPCAO_PRODUTO").SetAsFloat(idRecepcao);
          Q_AddItemRecepcao.ParamByName("SEQUENCIAL_PRODUTO").SetAsFloat(SequencialProduto);
          Q_AddItemRecepcao.ParamByName("NUMERO_CAIXA").SetAsString(b);
          Q_AddItemRecepcao.ParamByName("CODIGO_ALMOXARIFADO").SetValue(Campo("Código Almoxarifado").Value());
          Q_AddItemRecepcao.ParamByName("QUANTIDADE").SetAsFloat(Quantidade);
          Q_AddItemRecepcao.ParamByName("PESO").SetAsFloat(Peso);
          Q_AddItemRecepcao.ParamByName("FORMA_ENTRADA")
              .SetValue(forma ? db::Variant(std::string(1, forma)) : db::Variant());
          Q_AddItemRecepcao.ParamByName("USUARIO").SetAsString(UsuarioBanco());
          Q_AddItemRecepcao.ParamByName("DATA_PRODUCAO").SetAsDateTime(DataProducao);
          Q_AddItemRecepcao.ParamByName("ID_DESTINO_RECEPCAO_PRODUTO")
              .SetValue(NuloSeZero(Numero(DestinoRecepcao)));
          Q_AddItemRecepcao.ParamByName("TARA_EMBALAGEM").SetAsFloat(TaraEmbalagem);
          Q_AddItemRecepcao.ParamByName("TARA_CAIXA").SetAsFloat(TaraCaixa);
          Q_AddItemRecepcao.ParamByName("TARA_TOTAL").SetAsFloat(TaraTotal);
          Q_AddItemRecepcao.ParamByName("ID_IDIOMA").SetAsFloat(idioma);
          if (tipo.rastreado) {
            Q_AddItemRecepcao.ParamByName("SEQUENCIA_RASTREABILIDADE").SetAsInteger(RastrSequencia);
            Q_AddItemRecepcao.ParamByName("BANDA").SetAsInteger(RastrBanda);
            Q_AddItemRecepcao.ParamByName("ID_RECEPCAO_ITEM_RASTREADO").SetAsFloat(RastrID);
          } else {
            Q_AddItemRecepcao.ParamByName("SEQUENCIA_RASTREABILIDADE").SetValue(db::Variant());
            Q_AddItemRecepcao.ParamByName("BANDA").SetValue(db::Variant());
            Q_AddItemRecepcao.ParamByName("ID_RECEPCAO_ITEM_RASTREADO").SetAsFloat(0);
          }
          if (abate)
            Q_AddItemRecepcao.ParamByName("DATA_ABATE").SetAsDateTime(data_abate);
          else
            Q_AddItemRecepcao.ParamByName("DATA_ABATE").SetValue(db::Variant());
          if (temValidade)
            Q_AddItemRecepcao.ParamByName("DATA_VALIDADE").SetAsDateTime(validade);
          else
            Q_AddItemRecepcao.ParamByName("DATA_VALIDADE").SetValue(db::Variant());
          Q_AddItemRecepcao.ParamByName("NUMERO_LOTE")
              .SetValue(ParametroLista("UTILIZA_NUMERO_LOTE_RECEPCAO") == 1 && !lote.empty()
                            ? db::Variant(lote)
                            : db::Variant());
          Q_AddItemRecepcao.ParamByName("ID_GANCHEIRA").SetAsFloat(h);
          Q_AddItemRecepcao.ParamByName("QUANTIDADE_GANCHEIRA")
              .SetValue(h != 0 ? db::Variant(static_cast<int64_t>(SpinGancheira->value())) : db::Variant());
          Q_AddItemRecepcao.ParamByName("SIF").SetValue(NuloSeZero(edtSif->Value()));
          Q_AddItemRecepcao.ParamByName("ETIQUETA_FORNECEDOR").SetValue(db::Variant());
          Q_AddItemRecepcao.ParamByName("ID_PALLET").SetAsFloat(pallet);
          Q_AddItemRecepcao.ParamByName("NUMERO_NOTA_ENTRADA")
              .SetValue(forma == 'L' ? Campo("Número Nota Entrada").Value() : db::Variant());
          Q_AddItemRecepcao.ParamByName("NOME_TERMINAL").SetAsString(nomeTerminal);
          Q_AddItemRecepcao.ParamByName("SEQUENCIAL_PRODUTO_ORIGEM").SetAsFloat(vSequencial_produto_composto);
          Q_AddItemRecepcao.ExecSQL();
          ultimoItem = item;
          ++linhas;

          if (terminal_utiliza_rfid && produto_utiliza_rfid) VinculaTagCarretilha(item);
          pesoGancheiraLancado += Peso;

          Seguinte seguinte;
          if (pnlPaletizar->isVisibleTo(this)) {
            F_FramePaletizar1->AtualizaGridPallet(SequencialProduto, 1, 0, idRecepcao);
            db::TQuery& grade = F_FramePaletizar1->Q_Pallet;
            // A row on no pallet closes none.
            if (pallet != 0 && grade.Active() && !grade.IsEmpty() &&
                !grade.FieldByName("RESTANTE").IsNull() && grade.FieldByName("RESTANTE").AsFloat() == 0 &&
                grade.FieldByName("SITUACAO").AsString() == "I") {
              db::TQuery fecha;
              fecha.DatabaseName = "Data_Base";
              fecha.SQL.Assign({" begin  ", "    update veska_pcp.pallet  ", "       set situacao = 'C'  ",
                                "     where id_pallet = :id_pallet; ", " end; "});
              fecha.ParamByName("id_pallet").SetAsFloat(pallet);
              fecha.ExecSQL();
              seguinte.palletEncerrado = pallet;
              F_FramePaletizar1->AtualizaGridPallet(SequencialProduto, 1, 0, idRecepcao);
            }
          }
          if (ImprimirEtiqueta && h == 0) seguinte.etiquetaItem = item;
          seguintes.push_back(seguinte);
          if (PalletizarAutomatico) AdicionaCaixaPallet(item);
        }
        // Labels last, each checked now with its batch started after the commit: first the pallet
        // labels (an unusable pallet layout refuses the whole call), then the box labels.
        for (const Seguinte& s : seguintes)
          if (s.palletEncerrado != 0)
            F_FramePaletizar1->ImprimeEtiquetaPallet(s.palletEncerrado, empresa, porta);
        for (const Seguinte& s : seguintes)
          if (s.etiquetaItem != 0) ImprimeEtiquetaCaixa(s.etiquetaItem, 0);
        if (h != 0) ImprimeEtiquetaCaixa(ultimoItem, h);
      });
      for (int i = 0; i < linhas; ++i)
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
      if (unidade) unidade->Rollback();
      DevolveTagDesfeita();
      forms::MessageDlg(std::string("Problemas ao Gravar o Item da Recepção!\r") + e.what(), forms::mtError,
                        {forms::mbOK});
    }
  }
  Q_Item_Recepcao_Produto.Close();
  Q_Item_Recepcao_Produto.ParamByName("id_recepcao_produto").SetAsFloat(idRecepcao);
  Q_Item_Recepcao_Produto.Open();
  Q_Item_Recepcao_Produto.Locate("SEQUENCIAL_PRODUTO", db::Variant(SequencialProduto));
  HabilitaNotaEntrada();
  if (gravou) retornoFuncaoLDE = true;
}

double TF_Recepcao_Produto_Detalhe::GravaGancheira() {
  if (v_id_linha_producao == 0)
    v_id_linha_producao = Numero(recepcao::ValorConsulta(
        "SELECT MIN(id_linha_producao) FROM veska_pcp.linha_producao WHERE codigo_empresa = :empresa "
        "AND tipo_processo = 'T'",
        {{"empresa", lista_.Empresa()}}));
  const double h = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
  const db::Variant destino = Campo("ID_DESTINO_RECEPCAO_PRODUTO").Value();
  const db::Variant endereco =
      Vazio(destino) ? db::Variant()
                     : BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_ENDERECO_ALMOXARIFADO",
                                  "ID_DESTINO_RECEPCAO_PRODUTO", "", destino);
  if (Vazio(endereco)) {
    forms::MessageDlg("Endereço Almoxarifado não localizado para o Destino Informado!", forms::mtError,
                      {forms::mbOK});
    forms::Abort();
  }
  const double produto = Numero(recepcao::ValorConsulta(
      "SELECT MIN(sequencial_produto) FROM veska_ven.produto WHERE codigo_produto = :codigo",
      {{"codigo", forms::Trim(edProduto->text().toStdString())}}));
  Q_InserirGancheira.ParamByName("ID_GANCHEIRA").SetAsFloat(h);
  Q_InserirGancheira.ParamByName("SEQUENCIAL_PRODUTO").SetValue(NuloSeZero(produto));
  Q_InserirGancheira.ParamByName("ID_ENDERECO_ALMOXARIFADO").SetAsFloat(endereco.AsFloat());
  Q_InserirGancheira.ParamByName("ID_LINHA_PRODUCAO").SetValue(NuloSeZero(v_id_linha_producao));
  Q_InserirGancheira.ParamByName("DATA_CRIACAO")
      .SetAsDateTime(static_cast<double>(static_cast<long long>(DataHoraServidor())));
  Q_InserirGancheira.ParamByName("USUARIO_CRIACAO").SetAsString(UsuarioBanco());
  Q_InserirGancheira.ExecSQL();
  v_id_linha_producao = 0;
  return h;
}

bool TF_Recepcao_Produto_Detalhe::UsaEtiquetaGancheira() {
  const char forma = FormaEntrada();
  return recepcao::RegrasTipo(Tipo()).etiquetaGancheira && (forma == 'B' || forma == 'M') &&
         cbGancheira->isChecked() && cbImprimeEtq->isChecked() && vUtilizaGancheira;
}

void TF_Recepcao_Produto_Detalhe::exibirMensagemPesagemRealizada() {
  // The window's layout keeps the panel under the weighing group, across its width.
  pnlPesagemConfirmada->setVisible(FormaEntrada() == 'B');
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
  TEtiqueta etq;
  if (IdGancheira != 0) {
    const double layout = Numero(CampoDe(Q_Parametros, "LAYOUT_GANCHEIRA"));
    if (layout == 0) {
      ExibeMensagem(
          "É necessário configurar o Layout de Gancheira no Cadastro de \"Parâmetros da Produção\"!", 19,
          false);
      return;
    }
    etq.idLayoutImpressao = layout;
    etq.idGancheira = db::Variant(IdGancheira);
    etq.imprimeTesteira = cbImprimeEtq->isChecked();
  } else {
    Q_CaixaRecepcionada.Close();
    Q_CaixaRecepcionada.ParamByName("id_item_recepcao_produto").SetAsFloat(IdItemRecepcao);
    Q_CaixaRecepcionada.Open();
    if (Q_CaixaRecepcionada.IsEmpty()) {
      ExibeMensagem(
          "Atenção! O Cadastro do produto está com a opção \"Sem Código de Barras\" marcada! \r"
          "Verificar o cadastro de produto, aba informações complementares!!!",
          23, false);
      return;
    }
    if (vIdLayoutEtiqueta == 0) {
      ExibeMensagem("É necessário configurar o Layout de Etiqueta no Cadastro de \"Parâmetros de Vendas\"!!!",
                    19, false);
      return;
    }
    etq.imprimeTesteira = cbImprimeEtq->isChecked();
    etq.idLoteEntrada = Q_CaixaRecepcionada.FieldByName("ID_LOTE_ENTRADA").Value();
    etq.numeroCaixa = Q_CaixaRecepcionada.FieldByName("NUMERO_CAIXA").AsString();
    etq.idLayoutImpressao = vIdLayoutEtiqueta;
    etq.idIdioma = Q_CaixaRecepcionada.FieldByName("ID_IDIOMA").Value();
  }
  etq.usaSpoolImpressora = false;
  etq.codigoEmpresa = db::Variant(static_cast<int64_t>(lista_.Empresa()));
  etq.portaImpressora = forms::Trim(cbPortaImpressora->currentText().toStdString());
  etq.qtdEtiquetas = 1;
  if (etq.portaImpressora.empty()) {
    // Without a port the label cannot print: the operator is told instead of nothing happening.
    AvisaSemPortaImpressora();
    return;
  }
  recepcao::IniciaEtiquetaDevida(etq, {IdItemRecepcao, IdGancheira}, Campo("ID_RECEPCAO_PRODUTO").Value(),
                                 nomeTerminal, [](const TEtiqueta& e) { CriarEtq(e, false); });
}

std::vector<TF_Recepcao_Produto_Detalhe::TEtiquetaDevida> TF_Recepcao_Produto_Detalhe::EtiquetasDevidas() {
  return recepcao::EtiquetasDevidas(Campo("ID_RECEPCAO_PRODUTO").Value(), nomeTerminal);
}

int TF_Recepcao_Produto_Detalhe::ReimprimeEtiquetasDevidas() {
  return recepcao::ReimprimeEtiquetasDevidas(Campo("ID_RECEPCAO_PRODUTO").Value(), nomeTerminal,
                                             [this](const TEtiquetaDevida& e, double produto) {
                                               if (!DefineLayoutEtiqueta(produto)) return false;
                                               ImprimeEtiquetaCaixa(e.IdItemRecepcao, e.IdGancheira);
                                               return true;
                                             });
}

void TF_Recepcao_Produto_Detalhe::AbreLinhaProduto(double sequencialProduto) {
  Q_LinhaProduto.Close();
  Q_LinhaProduto.ParamByName("sequencial_produto").SetAsFloat(sequencialProduto);
  Q_LinhaProduto.Open();
}

bool TF_Recepcao_Produto_Detalhe::DefineLayoutEtiqueta(double sequencialProduto) {
  if (!Q_LinhaProduto.Active() ||
      Numero(CampoDe(Q_LinhaProduto, "SEQUENCIAL_PRODUTO")) != sequencialProduto ||
      Vazio(CampoDe(Q_LinhaProduto, "ORIGEM")))
    AbreLinhaProduto(sequencialProduto);
  const std::string origem = forms::UpperCase(forms::Trim(CampoDe(Q_LinhaProduto, "ORIGEM").AsString()));
  const std::string movimentacao =
      forms::UpperCase(forms::Trim(CampoDe(Q_LinhaProduto, "FORMA_MOVIMENTACAO").AsString()));
  const db::Variant testeira = lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
                                   ? lista_.Q_Parametros.FieldByName("ID_LAYOUT_TESTEIRA_RECEPCAO").Value()
                                   : db::Variant();
  double layout = 0;
  if (origem == "T") {
    layout = Numero(lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
                        ? lista_.Q_Parametros.FieldByName("ID_LAYOUT_TENDAL_RECEPCAO").Value()
                        : db::Variant());
    pnlLayoutIndustrializado->setVisible(false);
  } else if ((origem == "E" || origem == "I") && movimentacao == "L") {
    if (forms::Trim(edtLayoutEtiqueta->text().toStdString()).empty())
      edtLayoutEtiqueta->setText(
          Vazio(testeira) ? QString() : QString::fromStdString(forms::FloatToStr(Numero(testeira))));
    double digitado = 0;
    if (forms::TryStrToFloat(forms::Trim(edtLayoutEtiqueta->text().toStdString()), digitado))
      layout = digitado;
    pnlLayoutIndustrializado->setVisible(cbImprimeEtq->isChecked());
  } else {
    layout = Numero(testeira);
    pnlLayoutIndustrializado->setVisible(false);
  }
  edtLayoutEtiqueta->setText(layout == 0 ? QString() : QString::fromStdString(forms::FloatToStr(layout)));
  edtLayoutEtiquetaExit();
  vIdLayoutEtiqueta = layout;
  const bool rfid = terminal_utiliza_rfid && produto_utiliza_rfid;
  const bool semPorta = forms::Trim(cbPortaImpressora->currentText().toStdString()).empty();
  if (cbImprimeEtq->isChecked() && layout != 0 && !rfid && semPorta) AvisaSemPortaImpressora();
  return cbImprimeEtq->isChecked() && !semPorta && layout != 0 && !rfid;
}

void TF_Recepcao_Produto_Detalhe::AvisaSemPortaImpressora() {
  if (avisouSemPortaImpressora_) return;
  avisouSemPortaImpressora_ = true;
  ExibeMensagem("Atenção! Nenhuma porta de impressora selecionada. A etiqueta não será impressa!", 19, false);
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaExit() {
  MostraDescricao(edtLayoutEtiqueta, txtEtiqueta, "VESKA_VEN.LAYOUT_EXP", "ID_LAYOUT_EXP",
                  "ATIVO = 1 AND CODIGO_EMPRESA = " + std::to_string(lista_.Empresa()),
                  "Layout Etiqueta informado não encontrado!");
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaKeyDown(int& key) {
  if (key == Qt::Key_F3 && btnLayoutEtiqueta->isVisibleTo(this) && btnLayoutEtiqueta->isEnabled())
    btnLayoutEtiqueta->click();
}

void TF_Recepcao_Produto_Detalhe::edtLayoutEtiquetaKeyPress(QChar& key) {
  if (!(key >= QLatin1Char('0') && key <= QLatin1Char('9')) && key != QChar(8)) key = QChar(0);
}

void TF_Recepcao_Produto_Detalhe::btnLayoutEtiquetaClick() {
  if (forms::CanFocus(edtLayoutEtiqueta)) SetActiveControl(edtLayoutEtiqueta);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT id_layout_exp \"Código\", descricao \"Descrição\" FROM veska_ven.layout_exp WHERE ativo = 1 "
      "AND codigo_empresa = " +
          std::to_string(lista_.Empresa()),
      1, 2, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  edtLayoutEtiqueta->setText(QString::fromStdString(forms::FloatToStr(v.AsFloat())));
  edtLayoutEtiquetaExit();
}

void TF_Recepcao_Produto_Detalhe::edtIdiomaExit() {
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
  edtIdioma->setText(QString::fromStdString(forms::FloatToStr(v.AsFloat())));
  edtIdiomaExit();
}

void TF_Recepcao_Produto_Detalhe::cbPortaImpressoraChange() {
  F_FramePaletizar1->porta_impressora = cbPortaImpressora->currentText().toStdString();
}

void TF_Recepcao_Produto_Detalhe::btnCarregarGRFClick() {
  auto janela = std::make_unique<TF_ImpressaoEtiquetaInternaGRF>(this);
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
    if (!Vazio(v)) GravaClausulaIn(kChaveLayoutsGRF, db::Variant(v.AsFloat()));
  janela->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// Pallet placement.

void TF_Recepcao_Produto_Detalhe::cbPaletizarClick() {
  if (cbPaletizar->isChecked() && Vazio(CampoDe(qryParametroBalancaLeitor, "PORTA_IMPRESSORA_1"))) {
    forms::MessageDlg(
        "Atenção! É para realizar Paletização é necessário configurar a Impressora nos Parametros de "
        "Produto/Estação de Trabalho/Impressoras. Por favor, verifique!",
        forms::mtError, {forms::mbOK});
    cbPaletizar->setChecked(false);
    forms::Abort();
  }
  pnlPaletizar->setVisible(cbPaletizar->isChecked());
  pnlPortaImpressora->setVisible(cbPaletizar->isChecked() || cbImprimeEtq->isChecked());
  const std::string codigo = forms::Trim(edProduto->text().toStdString());
  if (codigo.empty()) {
    pnlLayoutIndustrializado->setVisible(false);
  } else {
    DefineLayoutEtiqueta(Numero(recepcao::ValorConsulta(
        "SELECT MIN(sequencial_produto) FROM veska_ven.produto WHERE codigo_produto = :codigo",
        {{"codigo", codigo}})));
  }
  if (pnlPaletizar->isVisibleTo(this)) {
    F_FramePaletizar1->PrepararFrame(lista_.Empresa(), ProdutoAtual(), 1, 0,
                                     Campo("ID_RECEPCAO_PRODUTO").AsFloat(), "R");
    F_FramePaletizar1->porta_impressora = cbPortaImpressora->currentText().toStdString();
  }
}

bool TF_Recepcao_Produto_Detalhe::PaletizaAutomatico(double sequencialProduto) {
  if (!Q_LinhaProduto.Active() || Numero(CampoDe(Q_LinhaProduto, "SEQUENCIAL_PRODUTO")) != sequencialProduto)
    AbreLinhaProduto(sequencialProduto);
  return ParametroLista("PALLETIZA_AUTOMATICO_RECEPCAO") == 1 && lista_.Q_Parametros.Active() &&
         !lista_.Q_Parametros.IsEmpty() &&
         !Vazio(lista_.Q_Parametros.FieldByName("ID_PALLET_RECEPCAO_PRODUTO").Value()) &&
         Numero(CampoDe(Q_LinhaProduto, "VALIDA_PALLETIZACAO_EXPEDICAO")) == 1;
}

void TF_Recepcao_Produto_Detalhe::AdicionaCaixaPallet(double IdItemRecepcao) {
  const double configurado =
      lista_.Q_Parametros.Active() && !lista_.Q_Parametros.IsEmpty()
          ? Numero(lista_.Q_Parametros.FieldByName("ID_PALLET_RECEPCAO_PRODUTO").Value())
          : 0;
  recepcao::AdicionaCaixaPalletConfigurado(IdItemRecepcao, configurado, false,
                                           [](const std::string& texto) { ExibeMensagem(texto, 22, false); });
}
