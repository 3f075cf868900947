// The return-to-stock box read, weighed and saved without the window, on the demo plant: the
// reading of the invoice's boxes (by their record and by the barcode alone), the weighing's barcode
// read back, and the save of a hook rack as one unit of work whose returned boxes a later reading
// refuses.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "base/U_VESKA.h"
#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/core/Exception.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "reception/U_LayoutCodigoBarras.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_RetornoEstoque_Gravacao.h"
#include "reception/U_RetornoEstoque_Leitura.h"
#include "reception/U_RetornoEstoque_Pesagem.h"
#include "support/TempPropria.h"

namespace {

using recepcao::TCaixaNaNota;
using recepcao::TLeituraCaixaRetorno;
using recepcao::TPesagemRetorno;

class RetornoCaixaDemo : public ::testing::Test {
 public:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
    path = dir.filePath("demo.db").toStdString();
    erp::DemoDatabase::Create(path, {"demo-role", ""});
    demo = erp::OpenSession(path, "OPERADOR");
    forms::SetWorkingFolder(dir.path().toStdString() + "/");
    setenv("ClientName", "RECEPCAO02", 1);
    kb::LibraryLoad(dir.path().toStdString());
    kb::DBSync(demo.get());
    demo->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
    recepcao::PreparaConsultaCaixaRetorno(registro);
    recepcao::PreparaInsercaoItemRetorno(insercao);
    idRecepcao =
        Valor("SELECT MAX(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'N'");
    ASSERT_FALSE(idRecepcao.IsNull());
  }
  void TearDown() override {
    registro.Close();
    kb::LibraryExit();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
    forms::ModalHooks::SetUnhooked(nullptr);
  }
  db::Variant Valor(const std::string& sql) {
    auto st = demo->Prepare(sql);
    return st->Step() ? st->Column(0) : db::Variant();
  }
  int Conta(const std::string& sql) { return static_cast<int>(Valor(sql).AsInteger()); }
  int Itens() {
    return Conta("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                 idRecepcao.AsString());
  }
  std::string Ean(int produto) {
    return TPesagemRetorno::EanDoProduto(Valor("SELECT CODIGO_PRODUTO FROM VESKA_VEN.PRODUTO WHERE "
                                               "SEQUENCIAL_PRODUTO = " +
                                               std::to_string(produto))
                                             .AsString(),
                                         1)
        .AsString();
  }
  // The 40-character own label of a box of the invoice (box number with the factory code).
  std::string Etiqueta(const std::string& caixa, int produto, double peso) {
    return TPesagemRetorno::ComporCodigoBarras(caixa, Ean(produto), peso, forms::Date(), true);
  }
  // Reads a box through every step the window takes; the first refusal, if any.
  recepcao::TRecusaCaixa Le(TLeituraCaixaRetorno& l) {
    for (auto passo : {&TLeituraCaixaRetorno::LeNumeroCaixa, &TLeituraCaixaRetorno::IdentificaProduto,
                       &TLeituraCaixaRetorno::LePesoEQuantidade}) {
      if (passo == &TLeituraCaixaRetorno::IdentificaProduto) l.AbreRegistro(1);
      if (auto r = (l.*passo)()) return r;
    }
    if (auto r = l.LeTaraTotal(0.4)) return r;
    return l.LeDataProducao();
  }
  // A save of `pesos` (one box each) of box `caixa` of product `produto`.
  recepcao::TCaixaRetornoAGravar Caixa(const std::string& caixa, int produto, std::vector<double> pesos) {
    recepcao::TCaixaRetornoAGravar c;
    c.idRecepcao = idRecepcao;
    c.sequencialProduto = produto;
    c.numeroCaixa = caixa;
    c.digitosCaixa = 8;
    c.codigoFabrica = "001";
    c.codigoAlmoxarifado = db::Variant(int64_t{11});
    c.pesos = std::move(pesos);
    c.formaEntrada = "B";
    c.producao = forms::Date() - 10;
    c.idDestino = db::Variant(int64_t{1});
    c.taraTotal = 0.9;
    return c;
  }

  QTemporaryDir dir;
  testsupport::TempPropria temporaria{dir.filePath("tmp").toStdString()};
  std::string path;
  std::unique_ptr<db::Session> demo;
  recepcao::TLayoutCodigoBarras layout;
  db::TQuery registro{"Q_LocalizaCaixa"};
  db::TQuery insercao{"Q_AddItemRecepcao"};
  db::Variant idRecepcao;
};

// -- Reading ---------------------------------------------------------------------------------------

TEST_F(RetornoCaixaDemo, AnInvoiceBoxIsReadFromItsRecord) {
  TLeituraCaixaRetorno l(layout, registro, Etiqueta("00124519002", 102, 33.5), "001");
  const auto r = Le(l);
  ASSERT_FALSE(r) << r.texto;
  EXPECT_EQ(l.Caixa, "00124519002");
  EXPECT_EQ(l.DigitosCaixa, 8);
  EXPECT_TRUE(l.Registro);
  EXPECT_EQ(l.SequencialProduto, 102);
  EXPECT_DOUBLE_EQ(l.Peso, 20.0) << "the record's weight, not the label's";
  EXPECT_DOUBLE_EQ(l.Quantidade, 1);
  EXPECT_DOUBLE_EQ(l.TaraTotal, 0.9) << "the record's tare total";
  EXPECT_DOUBLE_EQ(l.Producao, forms::Date() - 10);
  ASSERT_TRUE(l.DataAbateDoRegistro());
  EXPECT_DOUBLE_EQ(*l.DataAbateDoRegistro(), forms::Date() - 11);
  // The invoice holds it and this reception has not read it.
  const TCaixaNaNota nota = recepcao::ConfereCaixaNaNota(idRecepcao, db::Variant(int64_t{5090}), l.Caixa);
  EXPECT_EQ(nota.situacao, TCaixaNaNota::Situacao::Encontrada);
  EXPECT_EQ(nota.quantidade, "1");
  EXPECT_EQ(nota.codigoProduto,
            Valor("SELECT CODIGO_PRODUTO FROM VESKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 102").AsString());
  EXPECT_EQ(recepcao::ConfereCaixaNaNota(idRecepcao, db::Variant(int64_t{5090}), "00124519099").situacao,
            TCaixaNaNota::Situacao::NaoEncontrada);
}

// A box without a production row is known by the barcode alone: the weighing's own label read
// back gives the product of its EAN, its weight, pieces and date.
TEST_F(RetornoCaixaDemo, TheWeighingsLabelReadsBackWithoutARecord) {
  const TPesagemRetorno pesagem(10.001, 3, 3);
  ASSERT_EQ(pesagem.Pesos(), (std::vector<double>{3.334, 3.334, 3.333}));
  const std::string barras =
      pesagem.CodigoBarras("00777777001", Ean(103), forms::EncodeDate(2026, 3, 9), true);
  ASSERT_EQ(barras.size(), 40u);
  TLeituraCaixaRetorno l(layout, registro, barras, "001");
  const auto r = Le(l);
  ASSERT_FALSE(r) << r.texto;
  EXPECT_EQ(l.Caixa, "00777777001");
  EXPECT_FALSE(l.Registro);
  EXPECT_EQ(l.SequencialProduto, 103);
  EXPECT_EQ(l.Decimais, 3);
  EXPECT_DOUBLE_EQ(l.Peso, 3.334);
  EXPECT_DOUBLE_EQ(l.Quantidade, 1);
  EXPECT_DOUBLE_EQ(l.TaraTotal, 0.4) << "the product's tare: the layout has no tare";
  EXPECT_DOUBLE_EQ(l.Producao, forms::EncodeDate(2026, 3, 9));
  EXPECT_FALSE(l.DataAbateDoRegistro());
  // Without the factory code the box number is the layout's 8 digits.
  TLeituraCaixaRetorno curta(layout, registro, barras, "");
  ASSERT_FALSE(curta.LeNumeroCaixa());
  EXPECT_EQ(curta.Caixa, "00777777");
}

TEST_F(RetornoCaixaDemo, RefusalsOfTheReading) {
  demo->Execute("UPDATE VESKA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE NUMERO_CAIXA = '00124519003'");
  demo->Execute("UPDATE VESKA_PCP.LOTE_ENTRADA SET PESO = 0 WHERE NUMERO_CAIXA = '00124519004'");
  struct Caso {
    const char* nome;
    std::string barras;
    recepcao::TRecusaCaixa recusa;
  } casos[] = {
      {"cancelled",
       Etiqueta("00124519003", 103, 20),
       {"Esta caixa está cancelada. Não será possível recepcioná-la!", 18, true}},
      {"weight 0 on its record",
       Etiqueta("00124519004", 104, 20),
       {"Peso do produto deve ser maior que zero!", 26, true}},
      {"unknown EAN",
       "00777777001" + std::string("1234567890123") + "0020000" + "3" + "260309" + "01",
       {"Código EAN do produto não cadastrado ou parametrizado com quantidade de dígitos diferente no "
        "cadastro de "
        "\"Parâmetros de Código de Barras\"!",
        19, true}},
      {"no box number in the layout",
       "7891234500101020000326030900012345009",
       {"Problemas ao pegar o número da caixa do Código de barras de 37 posições!", 22, true}},
  };
  // The 37-character layout has its box number at 27: drop it to have none.
  demo->Execute(
      "DELETE FROM VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS WHERE ID_PARAMETRO_CODIGO_BARRAS = 1 "
      "AND COLUNA_RELACIONADA = 'NUMERO_CAIXA'");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TLeituraCaixaRetorno l(layout, registro, c.barras, "001");
    const auto r = Le(l);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.texto, c.recusa.texto);
    EXPECT_EQ(r.tamanho, c.recusa.tamanho);
    EXPECT_EQ(r.limpaEntrada, c.recusa.limpaEntrada);
  }
}

// -- Saving ----------------------------------------------------------------------------------------

// A hook rack of three boxes of one weighing: the read number and two new ones, one hook rack, the
// shares of the load; its label recorded once in the unit; the box is back in stock, so reading it
// again is refused.
TEST_F(RetornoCaixaDemo, AHookRackIsSavedWholeAndItsBoxComesBackOnce) {
  const TPesagemRetorno pesagem(10, 3, 3);
  std::vector<std::pair<double, double>> etiquetas;
  recepcao::TPassosGravacaoRetorno passos;
  const db::Variant endereco = Valor(
      "SELECT ID_ENDERECO_ALMOXARIFADO FROM VESKA_VEN.DESTINO_RECEPCAO_PRODUTO "
      "WHERE ID_DESTINO_RECEPCAO_PRODUTO = 1");
  passos.gancheira = [&] {
    const double id = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
    recepcao::InsereGancheira(id, 101, endereco, recepcao::PrimeiraLinhaTendal(1));
    return id;
  };
  passos.etiqueta = [&](double g, double i) {
    EXPECT_TRUE(demo->InTransaction()) << "recorded inside the unit";
    etiquetas.push_back({g, i});
  };
  recepcao::TGravacaoCaixaRetorno gravacao(*demo, insercao, Caixa("00124519001", 101, pesagem.Pesos()),
                                           passos);
  gravacao.Grava();
  EXPECT_FALSE(demo->InTransaction());
  ASSERT_EQ(gravacao.Itens().size(), 3u);
  ASSERT_NE(gravacao.IdGancheira(), 0);
  ASSERT_EQ(etiquetas.size(), 1u);
  EXPECT_EQ(etiquetas[0], std::make_pair(gravacao.IdGancheira(), gravacao.Itens().back()));
  auto st = demo->Prepare(
      "SELECT NUMERO_CAIXA, PESO, ID_GANCHEIRA, QUANTIDADE_GANCHEIRA, FORMA_ENTRADA "
      "FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
      idRecepcao.AsString() + " ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
  std::vector<std::string> numeros;
  std::vector<double> pesos;
  while (st->Step()) {
    numeros.push_back(st->Column(0).AsString());
    pesos.push_back(st->Column(1).AsFloat());
    EXPECT_DOUBLE_EQ(st->Column(2).AsFloat(), gravacao.IdGancheira());
    EXPECT_EQ(st->Column(3).AsInteger(), 3);
    EXPECT_EQ(st->Column(4).AsString(), "B");
  }
  ASSERT_EQ(numeros.size(), 3u);
  EXPECT_EQ(numeros[0], "00124519001");
  for (size_t i = 1; i < 3; ++i) {
    // The sequence's number and the factory code, at least eight digits (the demo's sequence is
    // past its own boxes' numbers, so it has six digits).
    ASSERT_GE(numeros[i].size(), 8u);
    EXPECT_EQ(numeros[i].substr(numeros[i].size() - 3), "001") << "the new numbers end with the factory code";
  }
  EXPECT_NE(numeros[1], numeros[2]);
  ASSERT_EQ(pesos.size(), 3u);
  EXPECT_NEAR(pesos[0], 3.333, 1e-9);
  EXPECT_NEAR(pesos[1], 3.333, 1e-9);
  EXPECT_NEAR(pesos[2], 3.334, 1e-9);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM VESKA_PCP.GANCHEIRA WHERE ID_GANCHEIRA = " +
                  std::to_string(static_cast<int64_t>(gravacao.IdGancheira()))),
            1);
  // Back in stock: this reception has it, and another reading refuses it as returned.
  EXPECT_EQ(recepcao::ConfereCaixaNaNota(idRecepcao, db::Variant(int64_t{5090}), "00124519001").situacao,
            TCaixaNaNota::Situacao::JaLida);
  TLeituraCaixaRetorno l(layout, registro, Etiqueta("00124519001", 101, 19.25), "001");
  const auto r = Le(l);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.texto, "Este produto já Retornou ao Estoque!");
  EXPECT_EQ(r.tamanho, 28);
}

// A failure at any write undoes the whole save: no item, no hook rack, no pallet row, no label.
TEST_F(RetornoCaixaDemo, AFailureAtAnyStepKeepsNothing) {
  demo->Execute(
      "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, ORIGEM, SITUACAO, TIPO) "
      "VALUES (600, 101, 'R', 'I', 'N')");
  // The last case fails nowhere: both boxes go on the pallet, which the second fills and closes,
  // and its label starts after the commit.
  for (const char* falha : {"item 1", "pallet 1", "item 2", "fecha pallet 2", "confirmacao", ""}) {
    SCOPED_TRACE(falha);
    std::vector<std::string> vistos;
    std::vector<double> etiquetasPallet;
    int caixasNoPallet = 0;
    recepcao::TPassosGravacaoRetorno passos;
    passos.pallet = [] { return db::Variant(int64_t{600}); };
    passos.palletCompleto = [&]() -> std::optional<double> {
      if (++caixasNoPallet == 2) return 600;
      return std::nullopt;
    };
    passos.etiquetaPallet = [&](double id) {
      EXPECT_FALSE(demo->InTransaction()) << "after the commit";
      etiquetasPallet.push_back(id);
    };
    passos.antesDe = [&](const std::string& p) {
      vistos.push_back(p);
      if (p == falha) throw db::EDatabaseError("ORA-00001: falha no passo " + p);
    };
    recepcao::TGravacaoCaixaRetorno gravacao(*demo, insercao, Caixa("00124519002", 102, {10, 10}), passos);
    const bool falhou = *falha != 0;
    if (falhou) {
      EXPECT_THROW(gravacao.Grava(), db::EDatabaseError);
      EXPECT_EQ(vistos.back(), falha);
    } else {
      gravacao.Grava();
      EXPECT_EQ(gravacao.PalletsFechados(), std::vector<double>{600});
    }
    EXPECT_FALSE(demo->InTransaction());
    EXPECT_EQ(Itens(), falhou ? 0 : 2);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = 600"), falhou ? 0 : 2)
        << "the boxes' production rows";
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VESKA_PCP.PALLET WHERE ID_PALLET = 600 AND SITUACAO = 'C'"),
              falhou ? 0 : 1);
    EXPECT_EQ(etiquetasPallet, falhou ? std::vector<double>{} : std::vector<double>{600});
  }
}

// A reception another station closed meanwhile takes no box: the big message, and nothing written.
TEST_F(RetornoCaixaDemo, AReceptionClosedMeanwhileTakesNoBox) {
  demo->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = " +
      idRecepcao.AsString());
  std::vector<std::string> mensagens;
  forms::ScopedModalHook<TF_Mensagem_Expedicao> hook([&](TF_Mensagem_Expedicao& m) {
    mensagens.push_back(m.lblMensagem->text().toStdString());
    m.Close();
  });
  recepcao::TGravacaoCaixaRetorno gravacao(*demo, insercao, Caixa("00124519002", 102, {20}), {});
  EXPECT_THROW(gravacao.Grava(), forms::EAbort);
  EXPECT_EQ(mensagens, std::vector<std::string>{"Recepção encerrada!\rImpossível adicionar algum item."});
  EXPECT_EQ(Itens(), 0);
}

// -- Weighing rules ---------------------------------------------------------------------------------

TEST(RetornoPesagem, TheRangeAndTheKeptNet) {
  struct Caso {
    double liquido, gravado;
  } casos[] = {{1.0, 0}, {1.00004, 1.0}, {1.00006, 1.0001}, {19.75, 19.75}, {299.9, 299.9},
               {300, 0}, {-2, 0}};
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(TPesagemRetorno::PesoAGravar(c.liquido), c.gravado) << c.liquido;
  EXPECT_EQ(TPesagemRetorno::DecimaisDaDivisao(true, true, false), 1);
  EXPECT_EQ(TPesagemRetorno::DecimaisDaDivisao(true, false, true), 1);
  EXPECT_EQ(TPesagemRetorno::DecimaisDaDivisao(true, false, false), 3);
  EXPECT_EQ(TPesagemRetorno::DecimaisDaDivisao(false, true, true), 3);
}

// A frame of the scale: the tare is 0.5 and the product's minimum 3.75.
TEST(RetornoPesagem, WhatAFrameDoesToTheWeighing) {
  using C = TPesagemRetorno::TQuadro::Confirmacao;
  struct Caso {
    const char* nome;
    double peso;
    bool estavel, pendente, automatica;
    double mostrado;
    std::optional<double> gravar;
    bool pendenteDepois;
    C confirmacao;
    bool confirmaSozinha;
  } casos[] = {
      {"unstable load", 20, false, true, true, 20, std::nullopt, true, C::Apagada, false},
      // One frame never makes a weighing pending: the scale's state says when it was emptied.
      {"unstable empty scale", 0, false, false, false, 0, std::nullopt, false, C::Apagada, false},
      // A settled empty scale leaves nothing to confirm, right after a settled box too.
      {"stable empty scale", 0, true, false, false, -0.5, std::nullopt, false, C::Apagada, false},
      {"stable empty scale after a box", 0, true, true, true, -0.5, std::nullopt, true, C::Apagada, false},
      {"stable at the minimum", 3.75, true, false, true, 3.25, 3.25, false, C::SemBotao, false},
      {"stable load, pending", 20.25, true, true, false, 19.75, 19.75, true, C::PeloPeso, false},
      {"stable load, pending, automatic", 20.25, true, true, true, 19.75, 19.75, true, C::PeloPeso, true},
      {"stable load already confirmed", 20.25, true, false, true, 19.75, 19.75, false, C::SemBotao, false},
      {"stable load out of range", 1.4, true, true, true, 0.9, 0, true, C::PeloPeso, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto q = TPesagemRetorno::LeQuadro(c.peso, c.estavel, 0.5, true, 3.75, c.pendente, c.automatica);
    EXPECT_DOUBLE_EQ(q.mostrado, c.mostrado);
    EXPECT_EQ(q.pesoGravar, c.gravar);
    EXPECT_EQ(q.novaPesagem, c.pendenteDepois);
    EXPECT_EQ(q.confirmacao, c.confirmacao);
    EXPECT_EQ(q.confirmaSozinha, c.confirmaSozinha);
  }
  // Without a product code above 0 a stable empty scale shows 0.
  EXPECT_DOUBLE_EQ(TPesagemRetorno::LeQuadro(0, true, 0.5, false, 0, false, false).mostrado, 0);
}

}  // namespace
