// Supplier labels, pallet barcodes, the export reception, the storage-return import and the
// RFID input of the detail window.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>

#include "base/FalhaBanco.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_PalletCaixaRecebida.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Leitura_Fornecedor.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

const char* const kAdvertencia = ".:: Advertência ::.";
const char* const kRecepcionar = "Recepcionar Produtos";
const char* const kDesfazer = "Desfazer Recepção";
const char* const kDicaRecepcionar =
    "Realiza a Recepção Física das etiquetas transferidas e a Expedição contra o pedido informado.";
const char* const kDicaDesfazer =
    "Desfaz a Expedição contra o pedido informado e a Recepção Física das etiquetas transferidas.";
const char* const kErroGravar = "Problemas ao Gravar o Item da Recepção!";
const char* const kSemTag =
    "ATENÇÃO!  Não foi possível fazer a leitura da Tag. Verifique se a carretilha está próximo ao leitor  ou "
    "se a "
    "Tag não está danificada!";
// How long the window waits before it connects to a lost antenna again.
constexpr int kReconexaoRFIDMs = 5000;

db::Session& Sessao() {
  return db::TDatabase::Find("Data_Base")->GetSession();
}

// Runs its work when the scope ends, however it ends.
class AoSair {
 public:
  explicit AoSair(std::function<void()> f) : f_(std::move(f)) {}
  ~AoSair() {
    if (f_) f_();
  }
  AoSair(const AoSair&) = delete;
  AoSair& operator=(const AoSair&) = delete;

 private:
  std::function<void()> f_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up: queries, the export and import controls, the antenna socket's events.

void TF_Recepcao_Produto_Detalhe::ConectaFornecedor() {
  Q_PALLET.DatabaseName = "Data_Base";
  Q_PALLET.SQL.Assign(std::vector<std::string>{"select c.numero_caixa,", "       c.id_item_recepcao_produto",
                                               "  from veska_ven.consistencia_item_recepcao c",
                                               " where c.codigo_empresa_destino = :codigo_empresa",
                                               "   and c.id_pallet = :id_pallet"});
  Q_LayoutRetornoArmazenagem.DatabaseName = "Data_Base";
  Q_LayoutRetornoArmazenagem.SQL.Assign(std::vector<std::string>{
      "SELECT C.*,", "       SUM(C.TAMANHO) OVER() TAMANHO_LINHA", "  FROM VESKA_VEN.ARMAZEM_EXPORTACAO AE,",
      "       VESKA_VEN.LAYOUT_IMP_REGISTRO R,", "       VESKA_VEN.LAYOUT_IMP_CAMPO C",
      " WHERE C.ID_LAYOUT_IMP_REGISTRO = R.ID_LAYOUT_IMP_REGISTRO",
      "   AND R.ID_LAYOUT_INTEGRACAO = AE.ID_LAYOUT_INTEGRACAO_RET_RF",
      "   AND AE.ID_ARMAZEM_EXPORTACAO = :ID_ARMAZEM_EXPORTACAO", " ORDER BY C.POSICAO_INICIAL ASC"});

  btnRecepcionaExp->setText(QString::fromUtf8(kRecepcionar));
  btnRecepcionaExp->setToolTip(QString::fromUtf8(kDicaRecepcionar));
  btnRecepcionaExp->setToolButtonStyle(Qt::ToolButtonTextOnly);
  forms::Connect(btnRecepcionaExp, &QToolButton::clicked, this, [this] { btnRecepcionaExpClick(); });

  btnRecepcaoProdutoArmazenagem->setText(QStringLiteral("Recepcionar Produtos Armazenagem"));
  btnRecepcaoProdutoArmazenagem->setToolTip(
      QStringLiteral("Realiza a Recepção Física das etiquetas transferidas da Armazenagem"));
  lbInformation = new QLabel(pnlImportacaoProdutosArmazenagem);
  lbInformation->setObjectName(QStringLiteral("lbInformation"));
  ggProgresso = new QProgressBar(pnlImportacaoProdutosArmazenagem);
  ggProgresso->setObjectName(QStringLiteral("ggProgresso"));
  ggProgresso->setRange(0, 0);
  ggProgresso->setValue(0);
  if (auto* h = qobject_cast<QHBoxLayout*>(pnlImportacaoProdutosArmazenagem->layout())) {
    h->insertWidget(1, lbInformation, 1);
    h->insertWidget(2, ggProgresso, 1);
  }
  OpenDialog1.Title = "Selecione o arquivo a ser importado";
  OpenDialog1.DefaultExt = "txt";
  OpenDialog1.Filter = "Arquivos Texto (*.txt)|*.txt|Todos (*.*)|*.*";
  forms::Connect(btnRecepcaoProdutoArmazenagem, &QToolButton::clicked, this,
                 [this] { btnRecepcaoProdutoArmazenagemClick(); });

  tmrReconectaRFID = new QTimer(this);
  tmrReconectaRFID->setObjectName(QStringLiteral("tmrReconectaRFID"));
  tmrReconectaRFID->setSingleShot(true);
  tmrReconectaRFID->setInterval(kReconexaoRFIDMs);
  connect(tmrReconectaRFID, &QTimer::timeout, this, [this] {
    if (!ativo || !terminal_utiliza_rfid || ssClient.Active()) return;
    try {
      ssClient.Open();
    } catch (const std::exception&) {
      tmrReconectaRFID->start();
    }
  });
  ssClient.OnRead = [this](devices::TClientSocket&) { ssClientRead(); };
  ssClient.OnWrite = [this](devices::TClientSocket&) { ssClientWrite(); };
  ssClient.OnError = [this](devices::TClientSocket&, int& code) { ssClientError(code); };
  ssClient.OnConnect = [this](devices::TClientSocket&) { conexaoRFIDPerdida = false; };
  // A connection lost while the window uses the antenna is shown once and tried again until it
  // comes back (the window's own close does not count).
  ssClient.OnDisconnect = [this](devices::TClientSocket&) {
    if (!ativo || !terminal_utiliza_rfid) return;
    tmrReconectaRFID->start();
    if (conexaoRFIDPerdida) return;
    conexaoRFIDPerdida = true;
    ExibeMensagem("Conexão com a antena RFID perdida!\rTentando conectar novamente...", 20, true);
  };
}

// ---------------------------------------------------------------------------------------------
// Supplier labels.

void TF_Recepcao_Produto_Detalhe::LocalizaParametrosFornecedores(const std::string& campo, double Tamanho,
                                                                 double codEntidade) {
  LeituraFornecedor.LocalizaParametrosFornecedores(campo, Tamanho, codEntidade);
}

void TF_Recepcao_Produto_Detalhe::MontaDataFornecedor(const std::string& value, const std::string& format,
                                                      std::string& result) {
  recepcao::TLeituraEtiquetaFornecedor::MontaDataFornecedor(value, format, result);
}

bool TF_Recepcao_Produto_Detalhe::ConfirmaEtiquetaFornecedor(recepcao::TLeituraFornecedor& l,
                                                             double entidade) {
  auto dlg = std::make_unique<TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor>(this, entidade);
  F_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor = dlg.get();
  AoSair solta([] { F_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor = nullptr; });
  dlg->edtProduto->setText(QString::fromStdString(l.produto));
  TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::SetData(dlg->edtDataProducao, l.producao);
  TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::SetData(dlg->edtDataValidade, l.validade);
  dlg->edtPesoLiquido->SetValue(l.pesoLiquido);
  dlg->edtPesoBruto->SetValue(l.pesoBruto);
  dlg->edtQuantidade->SetValue(l.quantidade);
  dlg->edtTaraTotal->SetValue(l.tara);
  dlg->habilitaEdts(l.mProduto, l.mProducao, l.mValidade, l.mLiquido, l.mBruto, l.mQuantidade, l.mTara);
  dlg->ShowModal();
  if (!dlg->Confirmado) return false;
  l.produto = recepcao::TextoDoEdit(dlg->edtProduto);
  l.producao = TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::Data(dlg->edtDataProducao);
  l.validade = TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor::Data(dlg->edtDataValidade);
  l.pesoLiquido = dlg->edtPesoLiquido->Value();
  l.pesoBruto = dlg->edtPesoBruto->Value();
  l.quantidade = dlg->edtQuantidade->Value();
  l.tara = dlg->edtTaraTotal->Value();
  if (!l.produto.empty()) {
    const db::Variant s =
        BuscaCampo("VESKA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "", db::Variant(l.produto));
    l.sequencial = s.IsNull() ? 0 : s.AsFloat();
  }
  return true;
}

bool TF_Recepcao_Produto_Detalhe::AlmoxarifadoFornecedor(const std::string& produto) {
  const int empresaLista = lista_.Empresa();
  bool achou = false;
  try {
    db::Variant a =
        BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
                   "CODIGO_EMPRESA = " + std::to_string(empresaLista), Campo("Código Almoxarifado").Value());
    if (recepcao::ValorVazio(a)) {
      const db::Variant doProduto = recepcao::ValorConsulta(
          "SELECT p.codigo_almoxarifado FROM veska_ven.produto p, veska_mat.v_almoxarifado a "
          "WHERE a.codigo_almoxarifado = p.codigo_almoxarifado AND a.codigo_empresa = :empresa "
          "AND p.codigo_produto = :produto",
          {{"empresa", empresaLista}, {"produto", produto}});
      if (!recepcao::ValorVazio(doProduto)) {
        PoeEmEdicao();
        Campo("Código Almoxarifado").SetValue(doProduto);
        dbAlmoxarifadoExit();
        a = doProduto;
      }
    }
    achou = !recepcao::ValorVazio(a);
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception&) {
    achou = false;
  }
  if (!achou) ExibeMensagem("Almoxarifado não encontrado ou inativo !", 28, false);
  return achou;
}

bool TF_Recepcao_Produto_Detalhe::IdiomaFornecedor(db::Variant& idioma) {
  auto recusaIdioma = [this](const char* texto) {
    ExibeMensagem(texto, 23, false);
    if (edtIdioma->isVisibleTo(this) && edtIdioma->isEnabled()) edtIdioma->setFocus();
  };
  try {
    idioma = BuscaCampo("VESKA_PCP.IDIOMA", "ID_IDIOMA", "ID_IDIOMA", "",
                        db::Variant(recepcao::NumeroDoTexto(edtIdioma->text().toStdString())));
  } catch (const std::exception&) {
    recusaIdioma("Problemas ao localizar o Idioma da Etiqueta a ser Impressa!");
    return false;
  }
  if (!recepcao::ValorVazio(idioma)) return true;
  recusaIdioma("Idioma da Etiqueta a ser Impressa não localizado!");
  return false;
}

bool TF_Recepcao_Produto_Detalhe::GravaItemFornecedor(const recepcao::TLeituraFornecedor& l,
                                                      const std::string& codigo, const db::Variant& destino,
                                                      const db::Variant& idioma, bool paletiza,
                                                      bool imprime) {
  // The item, in one unit of work with the close of the pallet it fills; the labels' batches
  // start after the commit.
  db::Session& sessao = Sessao();
  const double idRecepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  const bool painel = pnlPaletizar->isVisibleTo(this);
  double idItem = 0;
  double idPallet = 0;
  try {
    db::UnitOfWork trabalho(sessao);
    if (const std::string motivo =
            recepcao::MotivoSemAlteracao(idRecepcao, "Recepção encerrada!\rImpossível adicionar algum item.");
        !motivo.empty()) {
      ExibeMensagem(motivo, 20, false);
      return false;
    }
    // The item in a savepoint of its own: inside a transaction of the host a failure (the RFID
    // link, the pallet) undoes the row and drops its labels there too.
    db::Savepoint pontoSalvo(sessao);
    const double sequencia = BuscaProximaSequenceCaixa();
    const std::string caixa = forms::FloatToStr(sequencia) + CodigoFabrica;
    idItem = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
    recepcao::TPalletCaixaRecebida pallets(*F_FramePaletizar1, painel, cbPaletizar->isChecked() && painel,
                                           idRecepcao);
    idPallet =
        pallets.PalletDaCaixa(l.sequencial, recepcao::NumeroDoTexto(dbAlmoxarifado->text().toStdString()));
    const int indiceForma = FormaEntradaIndice();
    static const char* const formas[] = {"L", "B", "M", "P", "A"};
    const db::Variant forma =
        indiceForma >= 0 && indiceForma < 5 ? db::Variant(formas[indiceForma]) : db::Variant();
    const std::string lote = recepcao::TextoDoEdit(EdtNumeroLote);
    const db::Variant numeroLote = ParametroLista("UTILIZA_NUMERO_LOTE_RECEPCAO") == 1 && !lote.empty()
                                       ? db::Variant(lote)
                                       : db::Variant();
    const db::ParamValues valores = {
        {"NOME_TERMINAL", nomeTerminal},
        {"ID_ITEM_RECEPCAO_PRODUTO", idItem},
        {"ID_RECEPCAO_PRODUTO", idRecepcao},
        {"SEQUENCIAL_PRODUTO", l.sequencial},
        {"NUMERO_CAIXA", caixa},
        {"CODIGO_ALMOXARIFADO", Campo("Código Almoxarifado").Value()},
        {"PESO", l.pesoLiquido},
        {"QUANTIDADE", l.quantidade},
        {"NUMERO_NOTA_ENTRADA", forms::UpperCase(Campo("Forma Entrada").AsString()) == "L"
                                    ? Campo("Número Nota Entrada").Value()
                                    : db::Variant()},
        {"ID_PALLET", idPallet},
        {"DATA_VALIDADE", l.validade > 0 ? db::Variant::DateTime(l.validade) : db::Variant()},
        {"NUMERO_LOTE", numeroLote},
        {"FORMA_ENTRADA", forma},
        {"USUARIO", UsuarioBanco()},
        {"DATA_PRODUCAO", l.producao > 0 ? db::Variant::DateTime(l.producao) : db::Variant()},
        {"ID_DESTINO_RECEPCAO_PRODUTO", destino.AsFloat()},
        {"TARA_TOTAL", l.tara},
        {"ID_IDIOMA", idioma.IsNull() ? db::Variant(0) : idioma},
        {"SIF", edtSif->Value() != 0 ? db::Variant(edtSif->Value()) : db::Variant()},
        {"ETIQUETA_FORNECEDOR", codigo},
    };
    // The item goes in only when the invoice holds the product in this warehouse: a read that
    // inserts nothing is refused (nothing of what follows a received box may run for it).
    const QString produtoEditado = edProduto->text();
    edProduto->setText(QString::fromStdString(l.produto));
    const bool naNota = [&] {
      AoSair volta([&] { edProduto->setText(produtoEditado); });
      return VerificaAlmoxarifadoNota();
    }();
    if (!naNota)
      throw forms::Exception("O produto " + l.produto +
                             " não consta nos itens da Nota de Entrada da Recepção: o item não foi gravado.");
    sessao.Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (NOME_TERMINAL, ID_ITEM_RECEPCAO_PRODUTO, "
        "ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, CODIGO_ALMOXARIFADO, PESO, QUANTIDADE, NUMERO_NOTA_ENTRADA, "
        "ID_PALLET, "
        "DATA_ABATE, DATA_VALIDADE, NUMERO_LOTE, FORMA_ENTRADA, USUARIO, DATA_PRODUCAO, "
        "ID_DESTINO_RECEPCAO_PRODUTO, "
        "TARA_EMBALAGEM, TARA_CAIXA, TARA_TOTAL, ID_IDIOMA, SIF, SEQUENCIAL_PRODUTO_ORIGEM, ID_GANCHEIRA, "
        "SEQUENCIA_RASTREABILIDADE, BANDA, ID_RECEPCAO_ITEM_RASTREADO, QUANTIDADE_GANCHEIRA, "
        "ETIQUETA_FORNECEDOR) "
        "VALUES (:NOME_TERMINAL, :ID_ITEM_RECEPCAO_PRODUTO, :ID_RECEPCAO_PRODUTO, :SEQUENCIAL_PRODUTO, "
        ":NUMERO_CAIXA, "
        ":CODIGO_ALMOXARIFADO, :PESO, :QUANTIDADE, :NUMERO_NOTA_ENTRADA, DECODE(:ID_PALLET, 0, NULL, "
        ":ID_PALLET), "
        "NULL, :DATA_VALIDADE, :NUMERO_LOTE, :FORMA_ENTRADA, :USUARIO, :DATA_PRODUCAO, "
        ":ID_DESTINO_RECEPCAO_PRODUTO, "
        "0, 0, :TARA_TOTAL, DECODE(:ID_IDIOMA, 0, NULL, :ID_IDIOMA), :SIF, NULL, NULL, NULL, NULL, NULL, "
        "NULL, "
        ":ETIQUETA_FORNECEDOR)",
        valores);
    exibirMensagemPesagemRealizada();
    if (terminal_utiliza_rfid && produto_utiliza_rfid) VinculaTagCarretilha(idItem);
    // The pallet this item went on is closed when it is now full (an item on no pallet closes
    // none), in the item's unit: a pallet that cannot get its label refuses the item, so that no
    // full pallet stays open to take more boxes than it holds.
    pallets.DepoisDaCaixa(l.sequencial, idPallet);
    if (paletiza) AdicionaCaixaPallet(idItem);
    pallets.ImprimeEtiquetas(static_cast<int>(Campo("Código Empresa").AsFloat()),
                             cbPortaImpressora->currentText().toStdString());
    // The label is recorded as owed with the box; its batch starts after the commit.
    if (imprime) ImprimeEtiquetaCaixa(idItem, 0);
    pontoSalvo.Release();
    trabalho.Commit();
  } catch (const std::exception& e) {
    DevolveTagDesfeita();
    // The unit rolled back when it was the one that opened the transaction; the pallet grid
    // shows what stayed.
    if (painel)
      forms::RunGuarded([&] { F_FramePaletizar1->AtualizaGridPallet(l.sequencial, 1, 0, idRecepcao); });
    forms::MessageDlg(std::string(kErroGravar) + "\r" + base::TextoFalha(e), forms::mtError, {forms::mbOK});
    return false;
  }
  return true;
}

bool TF_Recepcao_Produto_Detalhe::ProcessaEtiquetaFornecedor() {
  // 1-3
  if (!recepcao::ValorVazio(Campo("Data Encerramento").Value())) {
    ExibeMensagem("Recepção encerrada!\rImpossível adicionar algum item.", 20, false);
    return false;
  }
  if (Editando()) {
    Grava();
    PoeEmEdicao();
  }
  if (DadosEntrada.empty()) return true;
  const std::string codigo = forms::Trim(DadosEntrada);
  const double tamanho = static_cast<double>(DadosEntrada.size());
  const double entidade = Campo("Código Entidade").AsFloat();

  // 4: repeated label.
  if (const std::optional<std::string> lidaEm =
          LeituraFornecedor.RecepcaoDaEtiquetaLida(codigo, tamanho, entidade)) {
    ExibeMensagem("Etiqueta informada já foi lida na Recepção: " + *lidaEm + "!", 28, false);
    return false;
  }
  // 5: the fields by the layout; 6: what the layout cannot give comes from the operator.
  recepcao::TLeituraFornecedor l = LeituraFornecedor.Le(codigo, tamanho, entidade);
  if (l.Manual() && !ConfirmaEtiquetaFornecedor(l, entidade)) return false;
  // 7: warehouse.
  if (!AlmoxarifadoFornecedor(l.produto)) return false;
  // 8: destination.
  const db::Variant destino =
      BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
                 permite_enderecar_camara == 1 ? "ID_CAMARA IS NOT NULL" : "ID_CAMARA IS NULL",
                 db::Variant(dbDestino->text().toStdString()));
  if (recepcao::ValorVazio(destino)) {
    ExibeMensagem("Destino da Recepção inválido!", 18, false);
    return false;
  }
  // 9-11. The box read is the current product: its own movement form says whether it goes on an
  // RFID trolley (at a reader the product edit is hidden, so nothing else would set it).
  produto_utiliza_rfid =
      forms::UpperCase(
          forms::Trim(recepcao::ValorConsulta(
                          "SELECT forma_movimentacao FROM veska_ven.produto WHERE sequencial_produto = :s",
                          {{"s", l.sequencial}})
                          .AsString())) == "R";
  AbreLinhaProduto(l.sequencial);
  const bool paletiza = PaletizaAutomatico(l.sequencial);
  const bool imprime = DefineLayoutEtiqueta(l.sequencial);
  db::Variant idioma;
  if (imprime && !IdiomaFornecedor(idioma)) return false;
  if (recepcao::RegrasTipo(Tipo()).sifPorParametro && ParametroLista("OBRIGA_SIF_COMPRA_PRODUTOS") == 1 &&
      ParametroLista("SOLICITA_SIF_COMPRA_PRODUTOS") == 1 && edtSif->Value() == 0) {
    forms::MessageDlg("É Necessário Informar o S.I.F", forms::mtWarning, {forms::mbOK});
    if (forms::CanFocus(edtSif)) edtSif->setFocus();
    return false;
  }
  // 12
  if (!GravaItemFornecedor(l, codigo, destino, idioma, paletiza, imprime)) return false;
  // Inside a transaction of the host the sound waits for its commit.
  Sessao().AfterCommit([janela = QPointer<TF_Recepcao_Produto_Detalhe>(this)] {
    if (janela) forms::RunGuarded([&] { janela->TocaSomOK(); });
  });
  Q_Item_Recepcao_Produto.Close();
  Q_Item_Recepcao_Produto.Open();
  Q_Item_Recepcao_Produto.Locate("sequencial_produto", db::Variant(l.sequencial));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pallet barcode.

bool TF_Recepcao_Produto_Detalhe::LeituraPallet() {
  auto leCaixa = [this] { return LeituraCaixaPallet ? LeituraCaixaPallet() : ProcessaLeituraCaixa(); };
  const int tipo = lista_.TipoRecepcaoItemIndex();
  if (DadosEntrada.empty() || DadosEntrada[0] != 'P' || (tipo != 0 && tipo != 3)) return leCaixa();
  // The pallet number: digits only (at most 18, so that it is exact as a number).
  const std::string numero = DadosEntrada.substr(1);
  if (numero.empty() || numero.size() > 18 || numero.find_first_not_of("0123456789") != std::string::npos) {
    ExibeMensagem("Código de Pallet inválido: " + DadosEntrada +
                      "!\rO código do Pallet é a letra P seguida do número do Pallet.",
                  22, false);
    return false;
  }
  const double pallet = forms::StrToFloat(numero);
  Q_PALLET.Close();
  Q_PALLET.ParamByName("codigo_empresa").SetAsInteger(lista_.Empresa());
  Q_PALLET.ParamByName("id_pallet").SetAsFloat(pallet);
  Q_PALLET.Open();
  bool resultado = false;
  // The boxes are collected first: each read reopens queries the loop must not depend on.
  std::vector<std::string> pendentes;
  for (Q_PALLET.First(); !Q_PALLET.Eof(); Q_PALLET.Next())
    if (recepcao::ValorVazio(Q_PALLET.FieldByName("id_item_recepcao_produto").Value()))
      pendentes.push_back(Q_PALLET.FieldByName("numero_caixa").AsString());
  const std::string nome = forms::FormatFloat("0", pallet);
  if (Q_PALLET.IsEmpty()) {
    ExibeMensagem("Pallet " + nome + " não localizado entre as caixas a recepcionar!", 22, false);
    return false;
  }
  if (pendentes.empty()) {
    ExibeMensagem("Todas as caixas do Pallet " + nome + " já foram recepcionadas!", 22, false);
    return false;
  }
  const std::string codigoPallet = "P" + numero;
  palletEmPesagem_.clear();
  for (const std::string& caixa : pendentes) {
    DadosEntrada = caixa;
    resultado = leCaixa();
    // A box held for its weight: the pallet's next box is held once this one is recorded (the
    // pallet's code read again meanwhile is this read still).
    if (!vconfirmou_peso_transferencia) {
      palletEmPesagem_ = codigoPallet;
      codigoRetido_ = codigoPallet;
      break;
    }
    if (!resultado) break;
  }
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Export reception.

void TF_Recepcao_Produto_Detalhe::btnRecepcionaExpClick() {
  const int empresaLista = lista_.Empresa();
  // 1-2
  if (recepcao::ValorVazio(BuscaCampo(
          "VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
          "CODIGO_EMPRESA = " + std::to_string(empresaLista), Campo("Código Almoxarifado").Value()))) {
    forms::Application::MessageBox("Almoxarifado não encontrado ou inativo!", kAdvertencia,
                                   forms::MB_OK | forms::MB_ICONWARNING);
    try {
      if (forms::CanFocus(dbAlmoxarifado)) dbAlmoxarifado->setFocus();
    } catch (...) {
    }
    forms::Abort();
  }
  if (recepcao::ValorVazio(BuscaCampo(
          "VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
          permite_enderecar_camara == 1 ? " ID_CAMARA IS NOT NULL" : " ID_CAMARA IS NULL",
          Campo("CODIGO_DESTINO").Value()))) {
    forms::Application::MessageBox("\"Destino recepção\" não encontrado!", kAdvertencia,
                                   forms::MB_OK | forms::MB_ICONWARNING);
    if (forms::CanFocus(dbDestino)) dbDestino->setFocus();
    forms::Abort();
  }
  // 3: the header is saved first; a save that fails stops here (the package would run on a
  // header the database does not hold).
  db::Session& sessao = Sessao();
  if (Editando()) {
    try {
      db::UnitOfWork trabalho(sessao);
      lista_.MainTable.Post();
      if (lista_.MainTable.UpdatesPending()) lista_.MainTable.ApplyUpdates();
      trabalho.Commit();
    } catch (const forms::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      forms::MessageDlg(std::string("Problemas ao gravar a Recepção!") + "\r" + base::TextoFalha(e),
                        forms::mtError, {forms::mbOK});
      forms::Abort();
    }
  }
  PoeEmEdicao();
  // 4: no confirmation before either way (the caption tells which one runs).
  const db::Variant id = Campo("ID_RECEPCAO_PRODUTO").Value();
  if (btnRecepcionaExp->text().toStdString() == kRecepcionar) {
    // The session's triangular switch is reset whatever the package does.
    AoSair desliga([&sessao] {
      try {
        sessao.Execute("begin veska_ven.pkg_item_pedido_lote.set_recepcao_triangular(0); end;");
      } catch (...) {
      }
    });
    db::UnitOfWork trabalho(sessao);
    if (const std::string motivo =
            recepcao::MotivoSemAlteracao(id, "Recepção encerrada!\rImpossível adicionar algum item.");
        !motivo.empty()) {
      ExibeMensagem(motivo, 20, false);
      forms::Abort();
    }
    sessao.Execute(
        "begin\n"
        "  veska_ven.pkg_item_pedido_lote.set_recepcao_triangular(1);\n"
        "  veska_ven.pkg_recepcao_produto.fazer_recepcao_exportacao(:p_id_recepcao_produto);\n"
        "end;",
        {{"p_id_recepcao_produto", id}});
    trabalho.Commit();
  } else {
    db::UnitOfWork trabalho(sessao);
    // The undo removes the reception's boxes: refused as their removal is.
    if (const std::string motivo =
            recepcao::MotivoSemAlteracao(id, "Atenção! Recepção já encerrada. Não é possível excluir itens!");
        !motivo.empty()) {
      ExibeMensagem(motivo, 20, false);
      forms::Abort();
    }
    sessao.Execute(
        "begin\n"
        "  veska_ven.pkg_recepcao_produto.desfazer_recepcao_exportacao(:p_id_recepcao_produto);\n"
        "end;",
        {{"p_id_recepcao_produto", id}});
    trabalho.Commit();
  }
  // 5
  HabilitaAlmoxarifadoDestino();
  AtualizaItensRecepcao();
  AtualizaBotaoRecepcaoExportacao();
}

void TF_Recepcao_Produto_Detalhe::AtualizaBotaoRecepcaoExportacao() {
  if (!pnlTopoProdutos->isVisibleTo(this)) return;
  const db::Variant pedido = Campo("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").Value();
  const bool pendentes =
      !pedido.IsNull() &&
      recepcao::ValorConsulta(
          "SELECT COUNT(*) FROM veska_ven.item_pedido_lote ipl, veska_ven.item_pedido ip, "
          "veska_pcp.lote_entrada le"
          " WHERE ip.sequencial_item_pedido = ipl.sequencial_item_pedido"
          "   AND ip.sequencial_pedido = :pedido"
          "   AND le.id_item_pedido_lote = ipl.id_item_pedido_lote"
          "   AND NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto r"
          "                    WHERE i.numero_caixa = le.numero_caixa"
          "                      AND r.id_recepcao_produto = i.id_recepcao_produto"
          "                      AND r.sequencial_pedido_export_local = :pedido)",
          {{"pedido", pedido}})
              .AsInteger() > 0;
  const bool itens =
      recepcao::ValorConsulta(
          "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id",
          {{"id", Campo("ID_RECEPCAO_PRODUTO").Value()}})
          .AsInteger() > 0;
  if (itens) {
    btnRecepcionaExp->setText(QString::fromUtf8(kDesfazer));
    btnRecepcionaExp->setToolTip(QString::fromUtf8(kDicaDesfazer));
    if (pendentes) btnRecepcionaExp->setEnabled(false);
  } else {
    // Nothing received: the button receives (also after an undo, when the order's boxes are
    // pending again).
    btnRecepcionaExp->setText(QString::fromUtf8(kRecepcionar));
    btnRecepcionaExp->setToolTip(QString::fromUtf8(kDicaRecepcionar));
  }
}

// ---------------------------------------------------------------------------------------------
// Storage-return import.

void TF_Recepcao_Produto_Detalhe::btnRecepcaoProdutoArmazenagemClick() {
  if (!btnRecepcaoProdutoArmazenagem->isEnabled()) return;
  auto aviso = [](const std::string& texto) {
    forms::MessageDlg(texto, forms::mtWarning, {forms::mbOK});
    forms::Abort();
  };
  // 1-4
  if (Campo("Código Entidade").AsFloat() == 0)
    aviso("ATENÇÃO! É obrigatório informar a Entidade . Por favor verifique.");
  if (recepcao::ValorVazio(Campo("Número Nota Entrada").Value()))
    aviso("ATENÇÃO! É obrigatório informar a Nota de Entrada . Por favor verifique.");
  localizaArmazenagem(true);
  Q_LayoutRetornoArmazenagem.Close();
  Q_LayoutRetornoArmazenagem.ParamByName("ID_ARMAZEM_EXPORTACAO")
      .SetAsFloat(Q_Armazem.Active() && !Q_Armazem.IsEmpty()
                      ? Q_Armazem.FieldByName("ID_ARMAZEM_EXPORTACAO").AsFloat()
                      : 0);
  Q_LayoutRetornoArmazenagem.Open();
  if (!Q_LayoutRetornoArmazenagem.Locate("NOME", db::Variant("CODIGO_BARRA")))
    aviso(
        "ATENÇÃO! É obrigatório possuir o registro CODIGO_BARRA no Layout Arquivo Retorno . Por favor "
        "verifique.");
  const int tamanhoLinha =
      static_cast<int>(Q_LayoutRetornoArmazenagem.FieldByName("TAMANHO_LINHA").AsInteger());
  const int posicao = static_cast<int>(Q_LayoutRetornoArmazenagem.FieldByName("POSICAO_INICIAL").AsInteger());
  const int largura = static_cast<int>(Q_LayoutRetornoArmazenagem.FieldByName("TAMANHO").AsInteger());
  // 5
  if (!OpenDialog1.Execute()) return;
  std::ifstream arquivo;
  if (QFileInfo(QString::fromStdString(OpenDialog1.FileName)).isFile())
    arquivo.open(OpenDialog1.FileName, std::ios::binary);
  if (!arquivo.is_open()) {
    forms::MessageDlg("Arquivo Inexistente !", forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  ResultadoImportacao = {};
  // 6-7: the whole file is checked before any box is read; it is read as a stream and only its
  // barcodes are kept.
  const TArquivoRetornoArmazenagem conteudo =
      LimiteArquivoRetorno
          ? LeArquivoRetornoArmazenagem(arquivo, tamanhoLinha, posicao, largura, LimiteArquivoRetorno)
          : LeArquivoRetornoArmazenagem(arquivo, tamanhoLinha, posicao, largura);
  if (conteudo.acimaDoLimite) {
    const int64_t limite = LimiteArquivoRetorno ? LimiteArquivoRetorno : kLimiteArquivoRetornoArmazenagem;
    forms::MessageDlg("ATENÇÃO! O arquivo é maior que o limite de " + std::to_string(limite) +
                          " bytes da importação. Nenhuma caixa foi recepcionada. Por favor verifique.",
                      forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  ggProgresso->setRange(0, std::max(conteudo.linhas, 1));
  ggProgresso->setValue(0);
  lbInformation->setText(QStringLiteral("Verificando integridade da estrutura do arquivo..."));
  repaint();
  if (conteudo.linhaCurta) {
    ggProgresso->setValue(std::min(*conteudo.linhaCurta, conteudo.linhas));
    forms::MessageDlg("ATENÇÃO! A Linha " + std::to_string(*conteudo.linhaCurta) + " não possui " +
                          std::to_string(tamanhoLinha) + " caracteres.",
                      forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  ggProgresso->setValue(conteudo.linhas);
  // 8-9: the second half of the gauge shows the import.
  ggProgresso->setRange(0, std::max(conteudo.linhas, 1) * 2);
  lbInformation->setText(QStringLiteral("Importando os dados do arquivo..."));
  repaint();
  auto situacao = [this](const std::string& como) {
    const TResultadoImportacao& r = ResultadoImportacao;
    return como + " Linhas lidas: " + std::to_string(r.lidas) +
           ", recebidas: " + std::to_string(r.recebidas) + ", recusadas: " + std::to_string(r.recusadas) +
           ".";
  };
  auto interrompida = [&](int linha) {
    return situacao("Importação interrompida na linha " + std::to_string(linha) + ".");
  };
  size_t proxima = 0;
  int linha = 0;
  try {
    for (linha = 1; linha <= conteudo.linhas; ++linha) {
      ggProgresso->setValue(conteudo.linhas + linha);
      if (proxima < conteudo.caixas.size() && conteudo.caixas[proxima].linha == linha) {
        const std::string& codigo = conteudo.caixas[proxima++].codigo;
        // A box under another invoice than the items' stops the import here.
        try {
          ValidaNumeroNotaTransferencia();
        } catch (const forms::EAbort&) {
          lbInformation->setText(QString::fromStdString(interrompida(linha)));
          throw;
        }
        bool recebida = false;
        try {
          recebida = LeituraImportacao ? LeituraImportacao(codigo) : TrataCodigoBarras(codigo);
        } catch (const forms::EAbort&) {
          recebida = false;  // the reader showed why
        }
        ++(recebida ? ResultadoImportacao.recebidas : ResultadoImportacao.recusadas);
      }
      ResultadoImportacao.lidas = linha;
    }
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // What was received stays received; the operator is told how far the file got.
    const std::string onde = interrompida(linha);
    lbInformation->setText(QString::fromStdString(onde));
    forms::MessageDlg(base::TextoFalha(e) + "\r" + onde, forms::mtError, {forms::mbOK});
    forms::Abort();
  }
  lbInformation->setText(QString::fromStdString(situacao("Importação concluída.")));
}

// ---------------------------------------------------------------------------------------------
// RFID.

void TF_Recepcao_Produto_Detalhe::ssClientRead() {
  if (ssClient.ReceiveLength() > 0) bufferRFID += ssClient.ReceiveText();
  // A tag may arrive in pieces: only whole messages (from one delimiter to the next) are cut;
  // the rest waits for the next bytes. Without a delimiter every arrival is one message.
  std::vector<std::string> mensagens;
  const std::string& d = ReaderRFID.delimitador;
  if (d.empty()) {
    if (!bufferRFID.empty()) mensagens.push_back(bufferRFID);
    bufferRFID.clear();
  } else {
    for (;;) {
      const size_t p1 = bufferRFID.find(d);
      const size_t p2 = p1 == std::string::npos ? p1 : bufferRFID.find(d, p1 + d.size());
      if (p2 != std::string::npos) {
        mensagens.push_back(bufferRFID.substr(0, p2 + d.size()));
        bufferRFID.erase(0, p2);  // the closing delimiter may open the next tag
        continue;
      }
      if (p1 != std::string::npos && p1 > 0 && p1 + d.size() == bufferRFID.size()) {
        // A tag ended by the delimiter alone.
        mensagens.push_back(bufferRFID);
        bufferRFID.clear();
      }
      // A message that never closes is dropped rather than kept growing.
      if (bufferRFID.size() > 4096) bufferRFID.clear();
      break;
    }
  }
  int lidas = 0;
  for (const std::string& m : mensagens) {
    const db::Variant candidata = ProcessarLeituraRFID(db::Variant(m), UltimaTag, ReaderRFID);
    const std::string tag = candidata.IsNull() ? std::string() : candidata.AsString();
    const std::string ultima = UltimaTag.IsNull() ? std::string() : UltimaTag.AsString();
    if (tag.size() < 2 || tag.size() > 128) continue;
    ++lidas;
    // A tag linked to a box of this reception already (by this window, or before the window was
    // opened again) is that box's trolley read again, no trolley for the next box: it does not
    // take the place of the tag read last.
    if (tagsVinculadas_.count(tag)) {
      tagCarregada_ = tag;
      continue;
    }
    tagCarregada_.clear();
    if (tag != ultima) UltimaTag = db::Variant(tag);
  }
  // The tags the window read from the antenna and the trolley's tag it holds for the next box,
  // as properties of the window (the screen shows neither): a program that watches the station
  // knows by them that a trolley was read before its box is.
  setProperty("leiturasRfid", property("leiturasRfid").toInt() + lidas);
  setProperty("tagRfid", QString::fromStdString(UltimaTag.IsNull() ? std::string() : UltimaTag.AsString()));
}

void TF_Recepcao_Produto_Detalhe::ssClientWrite() {
  EnviarEnderecoLocalRFID(ssClient);
}

void TF_Recepcao_Produto_Detalhe::ssClientError(int& ErrorCode) {
  const int codigo = ErrorCode;
  ErrorCode = 0;
  if (ativo && terminal_utiliza_rfid) {
    tmrReconectaRFID->start();
    if (conexaoRFIDPerdida) return;  // shown already; the retries go on quietly
    conexaoRFIDPerdida = true;
  }
  MensagemErroSocket(codigo);
}

void TF_Recepcao_Produto_Detalhe::VinculaTagCarretilha(double itemId) {
  DevolveTagDesfeita();
  const db::Variant caixa = recepcao::ValorConsulta(
      "SELECT LE.ID_LOTE_ENTRADA FROM VESKA_PCP.LOTE_ENTRADA LE WHERE LE.ID_ITEM_RECEPCAO_PRODUTO = "
      ":ID_ITEM_RECEPCAO_PRODUTO",
      {{"ID_ITEM_RECEPCAO_PRODUTO", itemId}});
  if (caixa.IsNull() || caixa.AsFloat() == 0) return;
  const std::string tag = UltimaTag.IsNull() ? std::string() : forms::Trim(UltimaTag.AsString());
  if (tag.empty() || tag == "0") {
    // The only trolley read since the last box is one that carries a box already.
    if (!tagCarregada_.empty())
      throw forms::Exception(
          "ATENÇÃO! A carretilha da Tag " + tagCarregada_ +
          " já carrega uma caixa desta recepção! Coloque a caixa em uma carretilha vazia.");
    throw forms::Exception(kSemTag);
  }
  ValidarTagRFID(db::Variant(tag));
  if (!VincularTagRFID(tag, lista_.Empresa(), 0, caixa.AsFloat(), 0, 0))
    throw forms::Exception("ATENÇÃO! A Tag " + tag + " já possui uma caixa vinculada!");
  // The tag is taken for this box; it is gone for good, with the sound that confirms the link,
  // only when the box's unit commits (an undone box gives it back: DevolveTagDesfeita).
  UltimaTag = db::Variant(std::string());
  tagVinculada_ = tag;
  tagsVinculadas_.insert(tag);
  Sessao().AfterCommit([janela = QPointer<TF_Recepcao_Produto_Detalhe>(this), tag] {
    if (!janela) return;
    if (janela->tagVinculada_ == tag) janela->tagVinculada_.clear();
    forms::RunGuarded([&] { janela->TocaSomOK(); });
  });
}

void TF_Recepcao_Produto_Detalhe::CarregaTagsVinculadas() {
  tagsVinculadas_.clear();
  tagCarregada_.clear();
  if (!terminal_utiliza_rfid || !lista_.MainTable.Active()) return;
  const db::Variant recepcao = Campo("ID_RECEPCAO_PRODUTO").Value();
  if (recepcao.IsNull()) return;
  // The tags of the trolleys that boxes of this reception went on: read again by the antenna,
  // each is its box's trolley still passing it. A tag linked to a box of another reception is
  // not among them, and is refused as allocated when a box would take it.
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT t.rfid FROM veska_pcp.tag_rfid t, veska_pcp.lote_entrada le, veska_ven.item_recepcao_produto i "
      "WHERE t.id_lote_entrada = le.id_lote_entrada AND le.id_item_recepcao_produto = "
      "i.id_item_recepcao_produto AND i.id_recepcao_produto = :id_recepcao_produto");
  q.ParamByName("id_recepcao_produto").SetValue(recepcao);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string tag = forms::Trim(q.FieldByName("rfid").AsString());
    if (!tag.empty()) tagsVinculadas_.insert(tag);
  }
}

void TF_Recepcao_Produto_Detalhe::DevolveTagDesfeita() {
  if (tagVinculada_.empty()) return;
  // Still linked: the box's unit is open yet.
  if (recepcao::ValorConsulta(
          "SELECT COUNT(*) FROM veska_pcp.tag_rfid WHERE rfid = :tag AND id_lote_entrada IS NOT NULL",
          {{"tag", tagVinculada_}})
          .AsInteger() > 0)
    return;
  const std::string ultima = UltimaTag.IsNull() ? std::string() : forms::Trim(UltimaTag.AsString());
  if (ultima.empty() || ultima == "0") UltimaTag = db::Variant(tagVinculada_);
  tagsVinculadas_.erase(tagVinculada_);
  tagVinculada_.clear();
}
