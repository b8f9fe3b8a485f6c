// The waiting rows and the age of the oldest, as the accumulation monitor and
// the endpoint's requests look at the event table over time.
#include <gtest/gtest.h>

#include "server/service/espera_eventos.h"

using kvt::service::EsperaEventos;

TEST(EsperaEventos, TheOldestWaitingRowAgesFromTheFirstLookThatFoundIt) {
  EsperaEventos e;
  EXPECT_EQ(e.Aguardando(), 0);
  EXPECT_FALSE(e.MsEsperaMaisAntiga(0));

  e.Observa(158, 0, 1000);  // 158 rows and nobody reading them
  EXPECT_EQ(e.Aguardando(), 158);
  EXPECT_EQ(e.MsEsperaMaisAntiga(1000), 0);
  e.Observa(200, 0, 11000);
  EXPECT_EQ(e.Aguardando(), 200);
  EXPECT_EQ(e.MsEsperaMaisAntiga(15000), 14000);  // row 1 was there at the first look

  // a pass hands on rows 1 to 158: row 159 was first seen at 11000
  e.Observa(200, 158, 20000);
  EXPECT_EQ(e.Aguardando(), 42);
  EXPECT_EQ(e.MsEsperaMaisAntiga(20000), 9000);

  // everything handed on: nothing waits, and a new row ages from its own look
  e.Observa(200, 200, 21000);
  EXPECT_EQ(e.Aguardando(), 0);
  EXPECT_FALSE(e.MsEsperaMaisAntiga(21000));
  EXPECT_EQ(e.Marcas(), 0u);
  e.Observa(201, 200, 22000);
  EXPECT_EQ(e.MsEsperaMaisAntiga(25000), 3000);
}

TEST(EsperaEventos, ARewindAndATruncationStartTheMeasureAgain) {
  EsperaEventos e;
  e.Observa(50, 0, 0);
  e.Observa(50, 50, 5000);
  // a failed flush rewound the position to 40: those rows wait again from now
  e.Observa(50, 40, 9000);
  EXPECT_EQ(e.Aguardando(), 10);
  EXPECT_EQ(e.MsEsperaMaisAntiga(10000), 1000);
  // the tables were emptied and the positions restarted at 0
  e.Observa(3, 0, 20000);
  EXPECT_EQ(e.Aguardando(), 3);
  EXPECT_EQ(e.MsEsperaMaisAntiga(20500), 500);
  // ticks wrap after 49 days
  EsperaEventos w;
  w.Observa(10, 0, 0xFFFFF000u);
  EXPECT_EQ(w.MsEsperaMaisAntiga(0x1000u), 0x2000);
}

TEST(EsperaEventos, ALongBacklogKeepsBoundedLooksAndTheOldestStays) {
  EsperaEventos e;
  for (std::uint32_t i = 1; i <= 5000; ++i) e.Observa(static_cast<std::int32_t>(i), 0, i * 10);
  EXPECT_LE(e.Marcas(), EsperaEventos::kMaxMarcas);
  EXPECT_EQ(e.MsEsperaMaisAntiga(60000), 60000 - 10);
  // past a dropped look the age is measured short, never long
  e.Observa(5000, 2500, 60000);
  const auto idade = e.MsEsperaMaisAntiga(60000);
  ASSERT_TRUE(idade);
  EXPECT_LE(*idade, 60000 - 2501 * 10);
  EXPECT_GT(*idade, 0);
}
