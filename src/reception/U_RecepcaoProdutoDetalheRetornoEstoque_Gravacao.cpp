// The return-to-stock window's save of a box: the checks of the window's fields, the reading of
// the box (TLeituraCaixaRetorno), the warehouse, destination and label language of the header,
// and the unit of work of its rows (TGravacaoCaixaRetorno).
#include <algorithm>

#include "base/FalhaBanco.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_PalletRecepcao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_Interno.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_RetornoEstoque_Gravacao.h"
#include "reception/U_RetornoEstoque_Leitura.h"

using retorno_estoque::kCR;

void TF_RecepcaoProdutoDetalheRetornoEstoque::CalculaTaraProduto(const std::string& codigoProduto) {
  const double caixas = ckbGancheira->isChecked() ? std::max(1, SpinGancheira->value()) : 1;
  const recepcao::TTaraProduto tara = recepcao::TaraProduto(codigoProduto, caixas);
  vTaraEmbalagem = tara.embalagem;
  vTaraCaixa = tara.caixa;
  vTaraTotalUnd = tara.totalPorCaixa;
}

double TF_RecepcaoProdutoDetalheRetornoEstoque::BuscaProximaSequenceCaixa() {
  return ProximoSequencial("VESKA_PCP.SQ_NUMERO_CAIXA");
}

double TF_RecepcaoProdutoDetalheRetornoEstoque::GravaGancheira(double sequencialProduto) {
  if (vIdLinhaProducao == 0) vIdLinhaProducao = recepcao::PrimeiraLinhaTendal(Empresa());
  const double id = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
  const db::Variant endereco =
      BuscaCampo("VESKA_VEN.DESTINO_RECEPCAO_PRODUTO", "ID_ENDERECO_ALMOXARIFADO",
                 "ID_DESTINO_RECEPCAO_PRODUTO", "", Campo("ID_DESTINO_RECEPCAO_PRODUTO").Value());
  if (endereco.IsNull() || endereco.AsString().empty()) {
    forms::MessageDlg("Endereço Almoxarifado não localizado para o Destino Informado!", forms::mtError,
                      {forms::mbOK});
    forms::Abort();
  }
  Passo("gancheira");
  recepcao::InsereGancheira(id, sequencialProduto, endereco, vIdLinhaProducao);
  vIdLinhaProducao = 0;
  return id;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::RecusaCaixa(const recepcao::TRecusaCaixa& recusa) {
  ExibirMensagemExpedicao(recusa.texto, recusa.tamanho);
  if (recusa.limpaEntrada) vDadosEntrada.clear();
  return false;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ConfereCamposDaCaixa() {
  if (edtDataValidade->isVisibleTo(this) && forms::Trim(edtDataValidade->text().toStdString()).empty() &&
      ParametroListaInt("OBRIGA_DATA_VALIDADE_RECEPCAO") == 1) {
    RecusaCaixa({"Atenção! Informe a Data de Validade!", 22, false});
    if (forms::CanFocus(edtDataValidade)) SetActiveControl(edtDataValidade);
    return false;
  }
  if (edtNumeroLote->isVisibleTo(this) && forms::Trim(edtNumeroLote->text().toStdString()).empty() &&
      ParametroListaInt("OBRIGA_NUMERO_LOTE_RECEPCAO") == 1) {
    RecusaCaixa({"Atenção! Informe o Número do Lote!", 22, false});
    if (forms::CanFocus(edtNumeroLote)) SetActiveControl(edtNumeroLote);
    return false;
  }
  if (!Campo("Data Encerramento").IsNull())
    return RecusaCaixa({"Recepção encerrada!\rImpossível adicionar algum item.", 20, false});
  return true;
}

db::Variant TF_RecepcaoProdutoDetalheRetornoEstoque::AlmoxarifadoDaCaixa(double sequencialProduto) {
  db::Variant almoxarifado;
  try {
    almoxarifado =
        BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO",
                   "CODIGO_EMPRESA = " + std::to_string(Empresa()), Campo("Código Almoxarifado").Value());
    if (almoxarifado.IsNull()) {
      const db::Variant proprio = recepcao::ValorConsulta(
          "SELECT p.codigo_almoxarifado FROM veska_ven.produto p, veska_mat.v_almoxarifado a "
          "WHERE a.codigo_almoxarifado = p.codigo_almoxarifado AND a.codigo_empresa = :e AND "
          "p.sequencial_produto = :s",
          {{"e", Empresa()}, {"s", sequencialProduto}});
      if (!proprio.IsNull()) {
        PoeEmEdicao();
        Campo("Código Almoxarifado").SetValue(proprio);
        edtAlmoxarifadoExit();
        almoxarifado = proprio;
      }
    }
  } catch (const forms::EAbort&) {
    almoxarifado = db::Variant();
  }
  return almoxarifado;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::IdiomaDaEtiqueta(db::Variant& idioma) {
  try {
    double id = 0;
    if (forms::TryStrToFloat(forms::Trim(edtIdioma->text().toStdString()), id))
      idioma = BuscaCampo("VESKA_PCP.IDIOMA", "ID_IDIOMA", "ID_IDIOMA", "", db::Variant(id));
    if (idioma.IsNull()) RecusaCaixa({"Idioma da Etiqueta a ser Impressa não localizado!", 23, false});
  } catch (...) {
    RecusaCaixa({"Problemas ao localizar o Idioma da Etiqueta a ser Impressa!", 23, false});
    idioma = db::Variant();
  }
  if (idioma.IsNull()) {
    if (forms::CanFocus(edtIdioma)) SetActiveControl(edtIdioma);
    return false;
  }
  return true;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ProcessaLeituraCaixa() {
  const std::string barras = forms::Trim(vDadosEntrada);
  // 1-3
  if (!ConfereCamposDaCaixa()) return false;
  // 4
  if (Editando()) {
    Grava();
    PoeEmEdicao();
  }
  // 5
  if (barras.empty()) return true;
  SetarDadosMensagemExpedicao(barras, "0", 0, 0, 0, 0);
  recepcao::TLeituraCaixaRetorno leitura(Layout, Q_LocalizaCaixa, barras, CodigoFabrica);
  // 6
  if (auto recusa = leitura.LeNumeroCaixa()) return RecusaCaixa(recusa);
  // 7-8
  leitura.AbreRegistro(Empresa());
  if (!validaCaixa(static_cast<int16_t>(FormaEntradaIndice()), leitura.Caixa)) return false;
  // 9
  if (auto recusa = leitura.IdentificaProduto()) return RecusaCaixa(recusa);
  // 10
  const db::Variant almoxarifado = AlmoxarifadoDaCaixa(leitura.SequencialProduto);
  if (almoxarifado.IsNull()) return RecusaCaixa({"Almoxarifado não encontrado ou inativo!", 28, true});
  // 11-13
  if (auto recusa = leitura.LePesoEQuantidade()) return RecusaCaixa(recusa);
  // 14
  double quantidade = leitura.Quantidade;
  int caixas = 1;
  if (ckbGancheira->isChecked()) {
    caixas = std::max(1, SpinGancheira->value());
    quantidade = 1;
  }
  // 15
  if (FormaEntradaIndice() == 1 && edtPecas->isVisibleTo(this)) {
    double pecas = 0;
    if (!forms::TryStrToFloat(forms::Trim(edtPecas->text().toStdString()), pecas))
      return RecusaCaixa({"Problemas com o valor informado no campo \"Peças\" !", 26, true});
    if (pecas <= 0)
      return RecusaCaixa({"O valor informado no campo Peças deve ser maior que zero!", 26, true});
    quantidade = pecas;
  }
  // 16-17
  CalculaTaraProduto(leitura.CodigoProduto);
  if (auto recusa = leitura.LeTaraTotal(vTaraTotalUnd)) return RecusaCaixa(recusa);
  if (leitura.Registro) vIdLinhaProducao = leitura.IdLinhaProducao;
  // 18
  if (auto recusa = leitura.LeDataProducao()) return RecusaCaixa(recusa);
  // 19
  vDataAbate = 0;
  if (const auto abate = leitura.DataAbateDoRegistro())
    vDataAbate = *abate;
  else
    forms::TryStrToDate(edtDataAbate->text().toStdString(), vDataAbate);
  // 20
  const db::Variant destino =
      BuscaCampo("VESKA_VEN.DESTINO_RECEPCAO_PRODUTO", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
                 vPermiteEnderecarCamara ? "ID_CAMARA IS NOT NULL" : "ID_CAMARA IS NULL",
                 Campo("CODIGO_DESTINO").Value());
  if (destino.IsNull()) return RecusaCaixa({"Destino da Recepção inválido!", 18, true});
  // 21
  const bool automatico = PaletizaAutomatico(leitura.SequencialProduto);
  const bool etiqueta = DefineLayoutEtiqueta(leitura.SequencialProduto);
  db::Variant idioma;
  if (etiqueta && !IdiomaDaEtiqueta(idioma)) return false;
  // The weights of the boxes: in scale mode the load validated by the weighing, shared between
  // the boxes of a hook rack; in reader mode the box's own weight.
  recepcao::TCaixaRetornoAGravar caixa;
  if (FormaEntradaIndice() == 1 && !vPesosCaixas.empty() && static_cast<int>(vPesosCaixas.size()) == caixas)
    caixa.pesos = vPesosCaixas;
  else
    caixa.pesos = DivideCarga(FormaEntradaIndice() == 1 ? vPesoGravar : leitura.Peso, caixas, 3);
  // 22
  caixa.idRecepcao = Campo("ID_RECEPCAO_PRODUTO").Value();
  caixa.sequencialProduto = leitura.SequencialProduto;
  caixa.numeroCaixa = leitura.Caixa;
  caixa.digitosCaixa = static_cast<size_t>(leitura.DigitosCaixa);
  caixa.codigoFabrica = CodigoFabrica;
  caixa.codigoAlmoxarifado = Campo("Código Almoxarifado").Value();
  caixa.quantidade = quantidade;
  caixa.formaEntrada = FormaEntradaIndice() == 1 ? "B" : "L";
  caixa.producao = leitura.Producao;
  caixa.idDestino = destino;
  caixa.taraEmbalagem = vTaraEmbalagem;
  caixa.taraCaixa = vTaraCaixa;
  caixa.taraTotal = leitura.TaraTotal;
  caixa.idIdioma = etiqueta ? idioma : db::Variant();
  caixa.dataAbate = vDataAbate > 0 ? db::Variant::DateTime(vDataAbate) : db::Variant();
  caixa.dataValidade = edtDataValidade->text().toStdString();
  caixa.numeroLote = edtNumeroLote->text().toStdString();
  caixa.sif = edtSif->Value();
  caixa.etiquetaCaixas = etiqueta;
  return GravaCaixas(std::move(caixa), almoxarifado.AsFloat(), automatico);
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::GravaCaixas(recepcao::TCaixaRetornoAGravar caixa,
                                                          double almoxarifado, bool automatico) {
  const double produto = caixa.sequencialProduto;
  const double recepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  const bool paletizar = cbPaletizar->isChecked() && pnlPaletizar->isVisibleTo(this);
  recepcao::TPassosGravacaoRetorno passos;
  if (verificaGancheira()) passos.gancheira = [this, produto] { return GravaGancheira(produto); };
  if (paletizar) {
    passos.pallet = [this, produto, almoxarifado, recepcao] {
      return db::Variant(F_FramePaletizar1->RetornaPallet(produto, almoxarifado, recepcao, 0));
    };
    passos.palletCompleto = [this, produto, recepcao]() -> std::optional<double> {
      F_FramePaletizar1->AtualizaGridPallet(produto, 1, 0, recepcao);
      db::TQuery& p = F_FramePaletizar1->Q_Pallet;
      recepcao::VerificaCapacidadePallet(p);
      if (recepcao::PalletCompleto(p)) return p.FieldByName("ID_PALLET").AsFloat();
      return std::nullopt;
    };
  }
  // Automatic palletizing places the box on the configured pallet through the pallet package.
  if (automatico) {
    const double configurado = ParametroLista("ID_PALLET_RECEPCAO_PRODUTO").AsFloat();
    passos.paletizaAutomatico = [configurado](double item) {
      recepcao::AdicionaCaixaPalletConfigurado(
          item, configurado, true, [](const std::string& texto) { ExibirMensagemExpedicao(texto, 22); });
    };
  }
  passos.etiqueta = [this](double idGancheira, double idItem) { ImprimeEtiquetaCaixa(idGancheira, idItem); };
  const std::string porta = cmbPortaImpressora->currentText().toStdString();
  const double empresaRecepcao = Campo("Código Empresa").AsFloat();
  passos.etiquetaPallet = [this, empresaRecepcao, porta](double idPallet) {
    F_FramePaletizar1->ImprimeEtiquetaPallet(idPallet, empresaRecepcao, porta);
  };
  passos.antesDe = [this](const std::string& passo) { Passo(passo); };
  db::Session& sessao = db::TDatabase::Find("Data_Base")->GetSession();
  recepcao::TGravacaoCaixaRetorno gravacao(sessao, Q_AddItemRecepcao, std::move(caixa), std::move(passos));
  try {
    gravacao.Grava();
  } catch (const std::exception& e) {
    // The unit was undone whole: nothing of this box stays and no label is printed.
    const bool abortado = dynamic_cast<const forms::EAbort*>(&e) != nullptr;
    if (!abortado)
      forms::MessageDlg(std::string("Problemas ao Gravar o Item da Recepção!") + kCR + base::TextoFalha(e),
                        forms::mtError, {forms::mbOK});
    AtualizaItensRecepcao();
    if (paletizar) F_FramePaletizar1->AtualizaGridPallet(produto, 1, 0, recepcao);
    return false;
  }
  if (automatico) ReiniciaPesagem();
  if (paletizar) F_FramePaletizar1->AtualizaGridPallet(produto, 1, 0, recepcao);
  TocaSomOK();
  AtualizaItensRecepcao();
  Q_ItemRecepcaoProduto.Locate("SEQUENCIAL_PRODUTO", db::Variant(produto));
  return true;
}
