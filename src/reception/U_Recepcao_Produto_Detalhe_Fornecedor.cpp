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

#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor.h"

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
    "ATENÇÃO!  Não foi possível fazer a leitura da Tag. Verifique se a carretilha está próximo ao leitor  ou se a "
    "Tag não está danificada!";
// How long the window waits before it connects to a lost antenna again.
constexpr int kReconexaoRFIDMs = 5000;

db::Session& Sessao() { return db::TDatabase::Find("Data_Base")->GetSession(); }

db::Variant Valor(const std::string& sql, const db::ParamValues& params = {}) {
  return recepcao::ValorConsulta(sql, params);
}

bool Vazio(const db::Variant& v) { return v.IsNull() || forms::Trim(v.AsString()).empty(); }

// Copy(texto, posicao, tamanho) of a 1-based start.
std::string Fatia(const std::string& texto, int64_t posicao, int64_t tamanho) {
  if (posicao < 1) posicao = 1;
  if (tamanho <= 0 || posicao > static_cast<int64_t>(texto.size())) return std::string();
  return texto.substr(static_cast<size_t>(posicao - 1), static_cast<size_t>(tamanho));
}

// An empty fixed value is no value; any other text must be a number (or a date).
double Numero(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  return t.empty() ? 0 : forms::StrToFloat(t);
}
forms::TDateTime DataDe(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  return t.empty() ? 0 : forms::StrToDate(t);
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

std::string TipoCampo(const db::TQuery& q) { return forms::UpperCase(forms::Trim(q.FieldByName("TIPO").AsString())); }
bool TipoLido(const std::string& tipo) { return tipo == "C" || tipo == "M"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up: queries, the export and import controls, the antenna socket's events.

void TF_Recepcao_Produto_Detalhe::ConectaFornecedor() {
  qryParametrosCodigoBarraFornecedor.DatabaseName = "Data_Base";
  qryParametrosCodigoBarraFornecedor.SQL.Assign(std::vector<std::string>{
      "select c.* ,",
      "       cf.permite_leitura_etq_repetida",
      "  from veska_mat.codbar_fornecedor_campo c,",
      "       veska_mat.codbar_fornecedor cf,",
      "       veska_ven.entidade e,",
      "       veska_mat.fornecedor f",
      " where c.id_codbar_fornecedor           = cf.id_codbar_fornecedor",
      "   and f.id_entidade                    = e.id_entidade",
      "   and cf.codigo_fornecedor             = f.codigo_fornecedor",
      "   and e.codigo_entidade                = :codigo_entidade",
      "   and cf.tamanho_codbar                = :tamanho",
      "   and c.campo                        = decode(:campo, '' , c.campo, :campo)"});
  qryLocalizaMaterialFornecedor.DatabaseName = "Data_Base";
  qryLocalizaMaterialFornecedor.SQL.Assign(std::vector<std::string>{
      "SELECT PR.CODIGO_PRODUTO ,",
      "       PR.SEQUENCIAL_PRODUTO,",
      "       PR.DIAS_VALIDADE,",
      "       PR.PESO_BRUTO",
      "  FROM VESKA_MAT.V_MATERIAL_FORNECEDOR MF,",
      "       VESKA_VEN.PRODUTO PR,",
      "       VESKA_VEN.ENTIDADE E",
      " WHERE PR.CODIGO_MATERIAL = MF.CODIGO_MATERIAL",
      "   AND E.ID_ENTIDADE = MF.ID_ENTIDADE",
      "   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR",
      "   AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"});
  qryValidaEtqFornecedor.DatabaseName = "Data_Base";
  qryValidaEtqFornecedor.SQL.Assign(std::vector<std::string>{
      "select id_recepcao_produto", "  from veska_ven.item_recepcao_produto ir",
      " where ir.etiqueta_fornecedor = :etiqueta_fornecedor"});
  Q_PALLET.DatabaseName = "Data_Base";
  Q_PALLET.SQL.Assign(std::vector<std::string>{
      "select c.numero_caixa,", "       c.id_item_recepcao_produto", "  from veska_ven.consistencia_item_recepcao c",
      " where c.codigo_empresa_destino = :codigo_empresa", "   and c.id_pallet = :id_pallet"});
  Q_LayoutRetornoArmazenagem.DatabaseName = "Data_Base";
  Q_LayoutRetornoArmazenagem.SQL.Assign(std::vector<std::string>{
      "SELECT C.*,",
      "       SUM(C.TAMANHO) OVER() TAMANHO_LINHA",
      "  FROM VESKA_VEN.ARMAZEM_EXPORTACAO AE,",
      "       VESKA_VEN.LAYOUT_IMP_REGISTRO R,",
      "       VESKA_VEN.LAYOUT_IMP_CAMPO C",
      " WHERE C.ID_LAYOUT_IMP_REGISTRO = R.ID_LAYOUT_IMP_REGISTRO",
      "   AND R.ID_LAYOUT_INTEGRACAO = AE.ID_LAYOUT_INTEGRACAO_RET_RF",
      "   AND AE.ID_ARMAZEM_EXPORTACAO = :ID_ARMAZEM_EXPORTACAO",
      " ORDER BY C.POSICAO_INICIAL ASC"});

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
  qryParametrosCodigoBarraFornecedor.Close();
  qryParametrosCodigoBarraFornecedor.ParamByName("codigo_entidade").SetAsFloat(codEntidade);
  qryParametrosCodigoBarraFornecedor.ParamByName("tamanho").SetAsFloat(Tamanho);
  qryParametrosCodigoBarraFornecedor.ParamByName("campo").SetAsString(forms::Trim(campo));
  qryParametrosCodigoBarraFornecedor.Open();
}

void TF_Recepcao_Produto_Detalhe::MontaDataFornecedor(const std::string& value, const std::string& format,
                                                      std::string& result) {
  std::string dia, mes, ano;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = i < value.size() ? value[i] : '\0';
    if (c == '\0') continue;
    const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
    (f == 'D' ? dia : f == 'M' ? mes : ano) += c;
  }
  result = dia + "/" + mes + "/" + ano;
}

namespace {

// The values of one supplier label and which of them the operator must give or confirm.
struct TLeituraFornecedor {
  std::string produto;
  double sequencial = 0, diasValidade = 0, pesoBrutoProduto = 0;
  forms::TDateTime producao = 0, validade = 0;
  double pesoLiquido = 0, pesoBruto = 0, quantidade = 0, tara = 0;
  bool mProduto = false, mProducao = false, mValidade = false, mLiquido = false, mBruto = false,
       mQuantidade = false, mTara = false;
  bool Manual() const { return mProduto || mProducao || mValidade || mLiquido || mBruto || mQuantidade || mTara; }
};

}  // namespace

bool TF_Recepcao_Produto_Detalhe::ProcessaEtiquetaFornecedor() {
  // 1-3
  if (!Vazio(Campo("Data Encerramento").Value())) {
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
  LocalizaParametrosFornecedores("", tamanho, entidade);
  const int permiteRepetida =
      qryParametrosCodigoBarraFornecedor.IsEmpty()
          ? 0
          : static_cast<int>(qryParametrosCodigoBarraFornecedor.FieldByName("PERMITE_LEITURA_ETQ_REPETIDA").AsInteger());
  if (permiteRepetida == 0) {
    qryValidaEtqFornecedor.Close();
    qryValidaEtqFornecedor.ParamByName("etiqueta_fornecedor").SetAsString(codigo);
    qryValidaEtqFornecedor.Open();
    if (!qryValidaEtqFornecedor.IsEmpty()) {
      ExibeMensagem("Etiqueta informada já foi lida na Recepção: " +
                        qryValidaEtqFornecedor.FieldByName("id_recepcao_produto").AsString() + "!",
                    28, false);
      return false;
    }
  }

  // 5: the fields by the layout.
  TLeituraFornecedor l;
  db::TQuery& q = qryParametrosCodigoBarraFornecedor;
  auto campo = [&](const char* nome, bool& manual) {
    LocalizaParametrosFornecedores(nome, tamanho, entidade);
    if (q.IsEmpty()) manual = true;
    return !q.IsEmpty();
  };
  auto fatia = [&] {
    return Fatia(codigo, q.FieldByName("POSICAO").AsInteger(), q.FieldByName("TAMANHO").AsInteger());
  };
  auto calcula = [&] { return q.FieldByName("CALCULA_CAMPO").AsInteger() == 1; };
  auto data = [&](forms::TDateTime& valor, bool& manual) {
    const std::string tipo = TipoCampo(q);
    const std::string s = fatia();
    std::string texto;
    if (!s.empty()) MontaDataFornecedor(s, q.FieldByName("FORMATO").AsString(), texto);
    if (TipoLido(tipo)) {
      if (s.empty())
        manual = true;
      else
        valor = forms::StrToDate(texto);
    } else if (tipo == "D") {
      valor = DataDe(q.FieldByName("CASO_NULO").AsString());
    }
    if (tipo == "M" || valor == 0) manual = true;
  };
  auto numero = [&](double& valor, bool& manual, const std::function<bool()>& calculado) {
    const std::string tipo = TipoCampo(q);
    const std::string formato = forms::Trim(q.FieldByName("FORMATO").AsString());
    const int decimais = formato.empty() ? 0 : static_cast<int>(forms::StrToInt(formato));
    if (calculado && calculado()) {
    } else {
      if (TipoLido(tipo)) {
        const std::string s = fatia();
        if (s.empty())
          manual = true;
        else
          valor = Numero(s);
      } else if (tipo == "D") {
        valor = Numero(q.FieldByName("CASO_NULO").AsString());
      }
      if (valor != 0) valor /= std::pow(10.0, decimais);
    }
    if (tipo == "M" || valor == 0) manual = true;
  };

  if (campo("CODIGO_PRODUTO", l.mProduto)) {
    const std::string tipo = TipoCampo(q);
    const std::string material = tipo == "C" ? forms::Trim(fatia()) : q.FieldByName("CASO_NULO").AsString();
    if (!material.empty()) {
      qryLocalizaMaterialFornecedor.Close();
      qryLocalizaMaterialFornecedor.ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsFloat(forms::StrToFloat(material));
      qryLocalizaMaterialFornecedor.ParamByName("CODIGO_ENTIDADE").SetAsFloat(entidade);
      qryLocalizaMaterialFornecedor.Open();
      if (!qryLocalizaMaterialFornecedor.IsEmpty()) {
        l.produto = qryLocalizaMaterialFornecedor.FieldByName("CODIGO_PRODUTO").AsString();
        l.sequencial = qryLocalizaMaterialFornecedor.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
        l.diasValidade = qryLocalizaMaterialFornecedor.FieldByName("DIAS_VALIDADE").AsFloat();
        l.pesoBrutoProduto = qryLocalizaMaterialFornecedor.FieldByName("PESO_BRUTO").AsFloat();
      }
    }
    if (l.produto.empty() || tipo == "M") l.mProduto = true;
  }
  if (campo("DATA_PRODUCAO", l.mProducao)) data(l.producao, l.mProducao);
  if (campo("DATA_VALIDADE", l.mValidade)) {
    if (calcula()) {
      // Computed from the production date (none yet: no validity either).
      l.validade = l.producao > 0 ? l.producao + l.diasValidade : 0;
      if (TipoCampo(q) == "M" || l.validade == 0) l.mValidade = true;
    } else {
      data(l.validade, l.mValidade);
    }
  }
  if (campo("PESO_LIQUIDO", l.mLiquido)) numero(l.pesoLiquido, l.mLiquido, nullptr);
  if (campo("PESO_BRUTO", l.mBruto))
    numero(l.pesoBruto, l.mBruto, [&] {
      if (!calcula()) return false;
      l.pesoBruto = l.pesoBrutoProduto;
      return true;
    });
  if (campo("QUANTIDADE", l.mQuantidade)) numero(l.quantidade, l.mQuantidade, nullptr);
  if (campo("TARA_TOTAL", l.mTara))
    numero(l.tara, l.mTara, [&] {
      if (!calcula() || l.pesoLiquido == 0 || l.pesoBruto == 0) return false;
      l.tara = l.pesoBruto - l.pesoLiquido;
      return true;
    });
  if (l.quantidade == 0) l.quantidade = 1;

  // 6: what the layout cannot give comes from the operator.
  if (l.Manual()) {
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
    l.produto = forms::Trim(dlg->edtProduto->text().toStdString());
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
  }

  // 7: warehouse.
  const int empresaLista = lista_.Empresa();
  {
    bool achou = false;
    try {
      db::Variant a = BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
                                 "CODIGO_EMPRESA = " + std::to_string(empresaLista),
                                 Campo("Código Almoxarifado").Value());
      if (Vazio(a)) {
        const db::Variant doProduto = Valor(
            "SELECT p.codigo_almoxarifado FROM veska_ven.produto p, veska_mat.v_almoxarifado a "
            "WHERE a.codigo_almoxarifado = p.codigo_almoxarifado AND a.codigo_empresa = :empresa "
            "AND p.codigo_produto = :produto",
            {{"empresa", empresaLista}, {"produto", l.produto}});
        if (!Vazio(doProduto)) {
          PoeEmEdicao();
          Campo("Código Almoxarifado").SetValue(doProduto);
          dbAlmoxarifadoExit();
          a = doProduto;
        }
      }
      achou = !Vazio(a);
    } catch (const forms::EAbort&) {
      throw;
    } catch (const std::exception&) {
      achou = false;
    }
    if (!achou) {
      ExibeMensagem("Almoxarifado não encontrado ou inativo !", 28, false);
      return false;
    }
  }
  // 8: destination.
  const db::Variant destino =
      BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
                 permite_enderecar_camara == 1 ? "ID_CAMARA IS NOT NULL" : "ID_CAMARA IS NULL",
                 db::Variant(dbDestino->text().toStdString()));
  if (Vazio(destino)) {
    ExibeMensagem("Destino da Recepção inválido!", 18, false);
    return false;
  }
  // 9-11. The box read is the current product: its own movement form says whether it goes on an
  // RFID trolley (at a reader the product edit is hidden, so nothing else would set it).
  produto_utiliza_rfid = forms::UpperCase(forms::Trim(
                             Valor("SELECT forma_movimentacao FROM veska_ven.produto WHERE sequencial_produto = :s",
                                   {{"s", l.sequencial}})
                                 .AsString())) == "R";
  AbreLinhaProduto(l.sequencial);
  const bool paletiza = PaletizaAutomatico(l.sequencial);
  const bool imprime = DefineLayoutEtiqueta(l.sequencial);
  db::Variant idioma;
  if (imprime) {
    auto recusaIdioma = [this](const char* texto) {
      ExibeMensagem(texto, 23, false);
      if (edtIdioma->isVisibleTo(this) && edtIdioma->isEnabled()) edtIdioma->setFocus();
    };
    try {
      idioma = BuscaCampo("VESKA_PCP.IDIOMA", "ID_IDIOMA", "ID_IDIOMA", "",
                          db::Variant(forms::StrToFloatDef(forms::Trim(edtIdioma->text().toStdString()), 0)));
    } catch (const std::exception&) {
      recusaIdioma("Problemas ao localizar o Idioma da Etiqueta a ser Impressa!");
      return false;
    }
    if (Vazio(idioma)) {
      recusaIdioma("Idioma da Etiqueta a ser Impressa não localizado!");
      return false;
    }
  }
  if (Tipo() == 'C' && ParametroLista("OBRIGA_SIF_COMPRA_PRODUTOS") == 1 &&
      ParametroLista("SOLICITA_SIF_COMPRA_PRODUTOS") == 1 && edtSif->Value() == 0) {
    forms::MessageDlg("É Necessário Informar o S.I.F", forms::mtWarning, {forms::mbOK});
    if (forms::CanFocus(edtSif)) edtSif->setFocus();
    return false;
  }

  // 12: the item, in one unit of work; its labels and its pallet's close start after the commit.
  db::Session& sessao = Sessao();
  const double idRecepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  double idItem = 0;
  double idPallet = 0;
  try {
    db::UnitOfWork trabalho(sessao);
    if (!recepcao::RecepcaoAbertaNoBanco(idRecepcao)) {
      ExibeMensagem("Recepção encerrada!\rImpossível adicionar algum item.", 20, false);
      return false;
    }
    // The item in a savepoint of its own: inside a transaction of the host a failure (the RFID
    // link, the pallet) undoes the row and drops its labels there too.
    db::Savepoint pontoSalvo(sessao);
    const double sequencia = BuscaProximaSequenceCaixa();
    const std::string caixa = forms::FloatToStr(sequencia) + CodigoFabrica;
    idItem = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
    if (cbPaletizar->isChecked() && pnlPaletizar->isVisibleTo(this))
      idPallet = F_FramePaletizar1->RetornaPallet(
          l.sequencial, forms::StrToFloatDef(forms::Trim(dbAlmoxarifado->text().toStdString()), 0), idRecepcao, 0);
    const int indiceForma = FormaEntradaIndice();
    static const char* const formas[] = {"L", "B", "M", "P", "A"};
    const db::Variant forma = indiceForma >= 0 && indiceForma < 5 ? db::Variant(formas[indiceForma]) : db::Variant();
    const std::string lote = forms::Trim(EdtNumeroLote->text().toStdString());
    const db::Variant numeroLote =
        ParametroLista("UTILIZA_NUMERO_LOTE_RECEPCAO") == 1 && !lote.empty() ? db::Variant(lote) : db::Variant();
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
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (NOME_TERMINAL, ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, CODIGO_ALMOXARIFADO, PESO, QUANTIDADE, NUMERO_NOTA_ENTRADA, ID_PALLET, "
        "DATA_ABATE, DATA_VALIDADE, NUMERO_LOTE, FORMA_ENTRADA, USUARIO, DATA_PRODUCAO, ID_DESTINO_RECEPCAO_PRODUTO, "
        "TARA_EMBALAGEM, TARA_CAIXA, TARA_TOTAL, ID_IDIOMA, SIF, SEQUENCIAL_PRODUTO_ORIGEM, ID_GANCHEIRA, "
        "SEQUENCIA_RASTREABILIDADE, BANDA, ID_RECEPCAO_ITEM_RASTREADO, QUANTIDADE_GANCHEIRA, ETIQUETA_FORNECEDOR) "
        "VALUES (:NOME_TERMINAL, :ID_ITEM_RECEPCAO_PRODUTO, :ID_RECEPCAO_PRODUTO, :SEQUENCIAL_PRODUTO, :NUMERO_CAIXA, "
        ":CODIGO_ALMOXARIFADO, :PESO, :QUANTIDADE, :NUMERO_NOTA_ENTRADA, DECODE(:ID_PALLET, 0, NULL, :ID_PALLET), "
        "NULL, :DATA_VALIDADE, :NUMERO_LOTE, :FORMA_ENTRADA, :USUARIO, :DATA_PRODUCAO, :ID_DESTINO_RECEPCAO_PRODUTO, "
        "0, 0, :TARA_TOTAL, DECODE(:ID_IDIOMA, 0, NULL, :ID_IDIOMA), :SIF, NULL, NULL, NULL, NULL, NULL, NULL, "
        ":ETIQUETA_FORNECEDOR)",
        valores);
    exibirMensagemPesagemRealizada();
    if (terminal_utiliza_rfid && produto_utiliza_rfid) VinculaTagCarretilha(idItem);
    // The pallet this item went on is closed when it is now full (an item on no pallet closes none).
    bool fechaPallet = false;
    if (pnlPaletizar->isVisibleTo(this)) {
      F_FramePaletizar1->AtualizaGridPallet(l.sequencial, 1, 0, idRecepcao);
      db::TQuery& p = F_FramePaletizar1->Q_Pallet;
      fechaPallet = idPallet != 0 && p.Active() && !p.IsEmpty() && p.FieldByName("RESTANTE").AsFloat() == 0 &&
                    forms::UpperCase(p.FieldByName("SITUACAO").AsString()) != "C";
    }
    if (paletiza) AdicionaCaixaPallet(idItem);
    const std::string porta = cbPortaImpressora->currentText().toStdString();
    const double empresa = Campo("Código Empresa").AsFloat();
    // What follows the commit reports its own errors: the item is saved by then.
    if (fechaPallet)
      trabalho.AfterCommit([this, idPallet, empresa, porta, sequencial = l.sequencial, idRecepcao] {
        forms::RunGuarded([&] {
          Sessao().Execute(" begin  \n    update veska_pcp.pallet  \n       set situacao = 'C'  \n"
                           "     where id_pallet = :id_pallet; \n end; ",
                           {{"id_pallet", idPallet}});
          F_FramePaletizar1->ImprimeEtiquetaPallet(idPallet, empresa, porta);
        });
        forms::RunGuarded([&] { F_FramePaletizar1->AtualizaGridPallet(sequencial, 1, 0, idRecepcao); });
      });
    // The label is recorded as owed with the box; its batch starts after the commit.
    if (imprime) ImprimeEtiquetaCaixa(idItem, 0);
    pontoSalvo.Release();
    trabalho.Commit();
  } catch (const std::exception& e) {
    DevolveTagDesfeita();
    // The unit rolled back when it was the one that opened the transaction.
    forms::MessageDlg(std::string(kErroGravar) + "\r" + e.what(), forms::mtError, {forms::mbOK});
    return false;
  }
  // Inside a transaction of the host the sound waits for its commit.
  sessao.AfterCommit([janela = QPointer<TF_Recepcao_Produto_Detalhe>(this)] {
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
  if (numero.empty() || numero.size() > 18 ||
      numero.find_first_not_of("0123456789") != std::string::npos) {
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
    if (Vazio(Q_PALLET.FieldByName("id_item_recepcao_produto").Value()))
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
  for (const std::string& caixa : pendentes) {
    DadosEntrada = caixa;
    resultado = leCaixa();
    if (!resultado) break;
  }
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Export reception.

void TF_Recepcao_Produto_Detalhe::btnRecepcionaExpClick() {
  const int empresaLista = lista_.Empresa();
  // 1-2
  if (Vazio(BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
                       "CODIGO_EMPRESA = " + std::to_string(empresaLista), Campo("Código Almoxarifado").Value()))) {
    forms::Application::MessageBox("Almoxarifado não encontrado ou inativo!", kAdvertencia,
                                   forms::MB_OK | forms::MB_ICONWARNING);
    try {
      if (forms::CanFocus(dbAlmoxarifado)) dbAlmoxarifado->setFocus();
    } catch (...) {
    }
    forms::Abort();
  }
  if (Vazio(BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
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
      forms::MessageDlg(std::string("Problemas ao gravar a Recepção!") + "\r" + e.what(), forms::mtError,
                        {forms::mbOK});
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
    if (!recepcao::RecepcaoAbertaNoBanco(id)) {
      ExibeMensagem("Recepção encerrada!\rImpossível adicionar algum item.", 20, false);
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
      Valor("SELECT COUNT(*) FROM veska_ven.item_pedido_lote ipl, veska_ven.item_pedido ip, veska_pcp.lote_entrada le"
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
      Valor("SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id",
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
  if (Vazio(Campo("Número Nota Entrada").Value()))
    aviso("ATENÇÃO! É obrigatório informar a Nota de Entrada . Por favor verifique.");
  localizaArmazenagem(true);
  Q_LayoutRetornoArmazenagem.Close();
  Q_LayoutRetornoArmazenagem.ParamByName("ID_ARMAZEM_EXPORTACAO")
      .SetAsFloat(Q_Armazem.Active() && !Q_Armazem.IsEmpty() ? Q_Armazem.FieldByName("ID_ARMAZEM_EXPORTACAO").AsFloat()
                                                             : 0);
  Q_LayoutRetornoArmazenagem.Open();
  if (!Q_LayoutRetornoArmazenagem.Locate("NOME", db::Variant("CODIGO_BARRA")))
    aviso("ATENÇÃO! É obrigatório possuir o registro CODIGO_BARRA no Layout Arquivo Retorno . Por favor verifique.");
  const int tamanhoLinha = static_cast<int>(Q_LayoutRetornoArmazenagem.FieldByName("TAMANHO_LINHA").AsInteger());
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
      LimiteArquivoRetorno ? LeArquivoRetornoArmazenagem(arquivo, tamanhoLinha, posicao, largura, LimiteArquivoRetorno)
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
    return como + " Linhas lidas: " + std::to_string(r.lidas) + ", recebidas: " + std::to_string(r.recebidas) +
           ", recusadas: " + std::to_string(r.recusadas) + ".";
  };
  auto interrompida = [&](int linha) { return situacao("Importação interrompida na linha " + std::to_string(linha) + "."); };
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
    forms::MessageDlg(std::string(e.what()) + "\r" + onde, forms::mtError, {forms::mbOK});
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
  for (const std::string& m : mensagens) {
    const db::Variant candidata = ProcessarLeituraRFID(db::Variant(m), UltimaTag, ReaderRFID);
    const std::string tag = candidata.IsNull() ? std::string() : candidata.AsString();
    const std::string ultima = UltimaTag.IsNull() ? std::string() : UltimaTag.AsString();
    if (tag.size() >= 2 && tag.size() <= 128 && tag != ultima) UltimaTag = db::Variant(tag);
  }
}

void TF_Recepcao_Produto_Detalhe::ssClientWrite() { EnviarEnderecoLocalRFID(ssClient); }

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
  const db::Variant caixa = Valor(
      "SELECT LE.ID_LOTE_ENTRADA FROM VESKA_PCP.LOTE_ENTRADA LE WHERE LE.ID_ITEM_RECEPCAO_PRODUTO = "
      ":ID_ITEM_RECEPCAO_PRODUTO",
      {{"ID_ITEM_RECEPCAO_PRODUTO", itemId}});
  if (caixa.IsNull() || caixa.AsFloat() == 0) return;
  const std::string tag = UltimaTag.IsNull() ? std::string() : forms::Trim(UltimaTag.AsString());
  if (tag.empty() || tag == "0") throw forms::Exception(kSemTag);
  ValidarTagRFID(db::Variant(tag));
  if (!VincularTagRFID(tag, lista_.Empresa(), 0, caixa.AsFloat(), 0, 0))
    throw forms::Exception("ATENÇÃO! A Tag " + tag + " já possui uma caixa vinculada!");
  // The tag is taken for this box; it is gone for good, with the sound that confirms the link,
  // only when the box's unit commits (an undone box gives it back: DevolveTagDesfeita).
  UltimaTag = db::Variant(std::string());
  tagVinculada_ = tag;
  Sessao().AfterCommit([janela = QPointer<TF_Recepcao_Produto_Detalhe>(this), tag] {
    if (!janela) return;
    if (janela->tagVinculada_ == tag) janela->tagVinculada_.clear();
    forms::RunGuarded([&] { janela->TocaSomOK(); });
  });
}

void TF_Recepcao_Produto_Detalhe::DevolveTagDesfeita() {
  if (tagVinculada_.empty()) return;
  // Still linked: the box's unit is open yet.
  if (Valor("SELECT COUNT(*) FROM veska_pcp.tag_rfid WHERE rfid = :tag AND id_lote_entrada IS NOT NULL",
            {{"tag", tagVinculada_}})
          .AsInteger() > 0)
    return;
  const std::string ultima = UltimaTag.IsNull() ? std::string() : forms::Trim(UltimaTag.AsString());
  if (ultima.empty() || ultima == "0") UltimaTag = db::Variant(tagVinculada_);
  tagVinculada_.clear();
}
