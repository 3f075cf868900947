// The RFID routines: the antenna over loopback and the tag register on the stand-in ERP.
#include <QTest>

#include "AntennaSim.h"
#include "PeripheralsFixture.h"
#include "forms/core/Exception.h"
#include "peripherals/U_RFID.h"

namespace {

struct TagCase {
  const char* name;
  std::string mensagem;
  std::string delimitador;
  int tamanho;
  std::string tag;
};

class TagCut : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagCut, CutsTheTagOutOfAMessage) {
  const TagCase& c = GetParam();
  TReaderRFID r;
  r.delimitador = c.delimitador;
  r.tamanho_tag = c.tamanho;
  EXPECT_EQ(ProcessarLeituraRFID(db::Variant(c.mensagem), db::Variant(""), r).AsString(), c.tag);
}

INSTANTIATE_TEST_SUITE_P(
    RFID, TagCut,
    ::testing::Values(TagCase{"FirstBetweenDelimiters", "#KQ47XY#KQ48XZ#", "#", 40, "#KQ47XY"},
                      TagCase{"LineFeedDelimiter", "\nE2003412AB\n", "\n", 40, "E2003412AB"},
                      TagCase{"NoDelimiterWholeMessage", "E20034\r\n12", "#", 40, "E2003412"},
                      TagCase{"CutToTagLength", "#KQ47XY#KQ48XZ#", "#", 5, "#KQ47"},
                      TagCase{"ZeroLengthIsEmpty", "#KQ47XY#", "#", 0, ""},
                      TagCase{"LongDelimiterLosesItsTail", "<>AB12<>", "<>", 40, "<>AB1"},
                      TagCase{"CountsCharactersNotBytes", "ÁÉ#Í#Ó", "#", 5, "#Í"},
                      TagCase{"CutCountsCharacters", "ÁÉÍÓÚ", "#", 3, "ÁÉÍ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RFID, SocketErrorTextsAndSilentAbort) {
  forms::ScriptedDialogPresenter dialogs([](const std::string& m) { ADD_FAILURE() << m; });
  dialogs.Expect(forms::mtError, "Atenção!\nA tentativa de conexão expirou", forms::mrOk);
  EXPECT_THROW(MensagemErroSocket(10060), forms::EAbort);
  dialogs.Expect(forms::mtError, "Atenção!\nErro não catalogado.", forms::mrOk);
  EXPECT_THROW(MensagemErroSocket(10059), forms::EAbort);
  EXPECT_TRUE(dialogs.VerifyAllShown());
  EXPECT_EQ(TextoErroSocket(10056).value(), "O soqcket já está conectado");
}

class RfidTest : public PeripheralsTest {
 protected:
  void Antenna(int port, int modelo = 1, const std::string& tipo = "T") {
    Exec(
        "INSERT INTO VESKA_PCP.ANTENA_RFID (ID_ANTENA_RFID, TIPO_COMUNICACAO, MODELO_LEITOR, CODIGO_ANTENA, "
        "TEMPO_LEITURA, DELIMITADOR_RFID, TAMANHO_TAG, IP, PORTA) VALUES (3, :t, :m, 12, 500, '#', 40, "
        "'127.0.0.1', :p)",
        {{"t", tipo}, {"m", modelo}, {"p", port}});
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "UTILIZA_RFID, "
        "ID_ANTENA_RFID) VALUES (1, 'DOCA1', 1, 1, 3)");
  }
  db::Variant Tag(const std::string& column, const std::string& rfid) {
    return Scalar("SELECT " + column + " FROM VESKA_PCP.TAG_RFID WHERE RFID = :r", {{"r", rfid}});
  }
};

TEST_F(RfidTest, LoadsTheAntennaGreetsItAndReadsTags) {
  sim::AntennaSim antenna("#");
  const int port = antenna.Start();
  Antenna(port, 2);
  devices::TClientSocket ssClient("ssClient");
  TReaderRFID reader;
  int modelo = -1;
  db::Variant ultimaTag("0");
  ssClient.OnWrite = [](devices::TClientSocket& s) { EnviarEnderecoLocalRFID(s); };
  ssClient.OnRead = [&](devices::TClientSocket& s) {
    const std::string tag = ProcessarLeituraRFID(db::Variant(s.ReceiveText()), ultimaTag, reader).AsString();
    if (tag.size() >= 2 && tag.size() <= 128 && tag != ultimaTag.AsString()) ultimaTag = db::Variant(tag);
  };
  EXPECT_FALSE(CarregarParametrosRFID("DOCA1", ssClient, "1", 1, reader, modelo))
      << "filter on the configuration";
  EXPECT_EQ(modelo, 0);
  ASSERT_TRUE(CarregarParametrosRFID("DOCA1", ssClient, "0", 1, reader, modelo));
  EXPECT_EQ(modelo, 2);
  EXPECT_EQ(reader.antena, 12);
  EXPECT_EQ(reader.tempoLeitura, 500);
  EXPECT_EQ(reader.delimitador, "#");
  EXPECT_EQ(reader.tamanho_tag, 40);
  EXPECT_EQ(reader.codigo_empresa, 1);
  EXPECT_TRUE(ssClient.Active());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !antenna.Received().empty(); }, 30000));
  EXPECT_EQ(antenna.Received(), "127.0.0.1:" + std::to_string(port));

  antenna.SendRaw("#KQ47XY#KQ48XZ#");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ultimaTag.AsString() == "#KQ47XY"; }, 30000));
  antenna.SendTag("X");  // one character with its delimiter: "#X" has 2 and is taken
  ASSERT_TRUE(QTest::qWaitFor([&] { return ultimaTag.AsString() == "#X"; }, 30000));

  AtivarLeitorRFID(ssClient, false);
  EXPECT_FALSE(ssClient.Active());
  EXPECT_FALSE(CarregarParametrosRFID("", ssClient, "0", 1, reader, modelo));
  EXPECT_FALSE(CarregarParametrosRFID("DOCA2", ssClient, "0", 1, reader, modelo));
  EXPECT_EQ(modelo, 0);
}

TEST_F(RfidTest, ValidationRefusesLinkedTags) {
  Exec("INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, DESCRICAO) VALUES (4, 'CAMARA 04 - RESFRIAMENTO')");
  Exec(
      "INSERT INTO VESKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, CODIGO_CAMARA) VALUES "
      "(1, 4)");
  Exec(
      "INSERT INTO VESKA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA, "
      "ID_REGISTRO_ABATE) "
      "VALUES (1, 900)");
  Exec(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, CODIGO_EMPRESA, RFID, ID_REGISTRO_ABATE) VALUES (1, 1, "
      "'A1', 900)");
  Exec(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, CODIGO_EMPRESA, RFID, ID_LOTE_ENTRADA) VALUES (2, 1, "
      "'B2', 55)");
  Exec(
      "INSERT INTO VESKA_PCP.TAG_RFID (ID_TAG_RFID, CODIGO_EMPRESA, RFID, ID_CARCACA_PESAGEM) VALUES (3, 1, "
      "'C3', 8)");
  try {
    ValidarTagRFID(db::Variant("A1"));
    ADD_FAILURE() << "no error";
  } catch (const forms::Exception& e) {
    EXPECT_STREQ(
        e.what(),
        "Atenção!\r\nEste Tag já está cadastrado no sistema e encontra-se alocado na Camara: CAMARA 04 - "
        "RESFRIAMENTO");
  }
  try {
    ValidarTagRFID(db::Variant("B2"));
    ADD_FAILURE() << "no error";
  } catch (const forms::Exception& e) {
    EXPECT_STREQ(e.what(), "Atenção!\r\nEste Tag já está cadastrado no sistema e encontra-se alocado.");
  }
  EXPECT_NO_THROW(ValidarTagRFID(db::Variant("C3")));
  EXPECT_NO_THROW(ValidarTagRFID(db::Variant("ZZ")));
  EXPECT_NO_THROW(ValidarTagRFID(db::Variant("")));
}

TEST_F(RfidTest, LinkingRegistersLinksRefusesAndClears) {
  Exec("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (55, '00001234')");
  Exec("INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (56, '00001235')");

  // A tag not registered gets a row "TAG" + id and the link, in one pass.
  EXPECT_TRUE(VincularTagRFID("#KQ47XY", 1, 0, 55, 0, 0));
  const double id = Tag("ID_TAG_RFID", "#KQ47XY").AsFloat();
  EXPECT_EQ(Tag("IDENTIFICACAO", "#KQ47XY").AsString(), "TAG" + std::to_string(static_cast<int>(id)));
  EXPECT_EQ(Tag("USUARIO", "#KQ47XY").AsString(), "OPERADOR");
  EXPECT_EQ(Tag("ID_LOTE_ENTRADA", "#KQ47XY").AsInteger(), 55);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.TAG_RFID").AsInteger(), 1);
  EXPECT_EQ(BuscarNumeroCaixaTagRFID("#KQ47XY"), "00001234");
  EXPECT_EQ(BuscarNumeroCaixaTagRFID(""), "");
  EXPECT_EQ(BuscarNumeroCaixaTagRFID("#NONE"), "");

  // Another box on a tag that holds one already: nothing changes, no error, and the result says so.
  EXPECT_FALSE(VincularTagRFID("#KQ47XY", 1, 0, 56, 0, 0));
  EXPECT_EQ(Tag("ID_LOTE_ENTRADA", "#KQ47XY").AsInteger(), 55);
  EXPECT_EQ(BuscarNumeroCaixaTagRFID("#KQ47XY"), "00001234");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VESKA_PCP.TAG_RFID").AsInteger(), 1);

  // All ids 0 clear the tag's links; the box can then be linked again.
  EXPECT_TRUE(VincularTagRFID("#KQ47XY", 1, 0, 0, 0, 0));
  EXPECT_TRUE(Tag("ID_LOTE_ENTRADA", "#KQ47XY").IsNull());
  EXPECT_TRUE(VincularTagRFID("#KQ47XY", 1, 0, 56, 0, 0));
  EXPECT_EQ(BuscarNumeroCaixaTagRFID("#KQ47XY"), "00001235");

  // A slaughter record with its band.
  EXPECT_TRUE(VincularTagRFID("#CARC1", 1, 900, 0, 2, 0));
  EXPECT_EQ(Tag("ID_REGISTRO_ABATE", "#CARC1").AsInteger(), 900);
  EXPECT_EQ(Tag("BANDA", "#CARC1").AsInteger(), 2);
  EXPECT_THROW(AtualizarVinculoTagRFID("usuario = 'X', id_lote_entrada", id, 1, 0), forms::Exception);
}

}  // namespace

namespace {

TEST(RFID, ConnectErrorsAreShownAndTheSocketStaysClosed) {
  forms::ScriptedDialogPresenter dialogs([](const std::string& m) { ADD_FAILURE() << m; });
  devices::TClientSocket s;
  ConectarLeitorRFID(s, "127.0.0.1", "", db::Variant(4000));        // no host: nothing
  ConectarLeitorRFID(s, "127.0.0.1", "127.0.0.1", db::Variant(0));  // no port: nothing
  EXPECT_FALSE(s.Active());
  dialogs.Expect(forms::mtError, "Atenção!\r\nErro : Invalid port", forms::mrOk);
  ConectarLeitorRFID(s, "127.0.0.1", "127.0.0.1", db::Variant(70000));
  EXPECT_FALSE(s.Active());
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

}  // namespace
