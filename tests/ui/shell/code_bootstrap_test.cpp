// The bootstrap from a login code: never on a store with data, never over a client code, never on an empty restore.
#include <gtest/gtest.h>

#include "tests/support/store_fixture.hpp"
#include "ui/shell/code_bootstrap.hpp"
#include "ui/common/outside_services.hpp"

using namespace orvessa;
using namespace orvessa::testing;
using ui::BootstrapOutcome;

namespace {

// A synchronisation engine that answers as told and records what it was asked.
class FakeSync : public ui::SyncService {
public:
    // Records the code before answering. By default resolves_to is empty, which stands for a code
    // that no account owns.
    std::optional<std::string> resolve_client_id_by_access_code(const std::string& code) override {
        resolved.push_back(code);
        return resolves_to;
    }
    ui::RestoreResult restore_data() override {
        ++restores;
        // Reads the client code at the moment of the restore, so a test can show that it was
        // stored beforehand and not afterwards. This needs db to be set before the engine is used.
        client_code_during_restore = db->get_setting("customer_id_persistent_code", "").value_or("");
        return answer;
    }
    void start(int) override {}
    bool configured() const override { return true; }

    Database* db = nullptr;
    std::optional<std::string> resolves_to;
    // A successful restore that brought back 25 items. The tests change the flag and the count to
    // get the failing cases.
    ui::RestoreResult answer{true, "ok", 25};
    std::vector<std::string> resolved;
    int restores = 0;
    std::string client_code_during_restore;
};

class CodeBootstrapTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The base SetUp has to come first, because db is taken from it.
        sync.db = db.get();
    }
    std::string client_code() { return db->get_setting("customer_id_persistent_code", "").value_or(""); }
    FakeSync sync;
};

}  // namespace

TEST_F(CodeBootstrapTest, AClientCodeOnAnEmptyStoreIsStoredAndRestored) {
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "ORV-AB12CD34"), BootstrapOutcome::Restored);
    EXPECT_EQ(sync.client_code_during_restore, "ORV-AB12CD34");
    EXPECT_EQ(client_code(), "ORV-AB12CD34");
    // A client code names its account directly, so the engine must not be asked to resolve it.
    EXPECT_TRUE(sync.resolved.empty());
}

TEST_F(CodeBootstrapTest, AnAccessCodeIsResolvedToItsAccountFirst) {
    sync.resolves_to = "ORV-ZZ99YY88";
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "RMT-K3Y4C0DE"), BootstrapOutcome::Restored);
    EXPECT_EQ(sync.resolved, std::vector<std::string>{"RMT-K3Y4C0DE"});
    // The resolved client code is what gets stored, not the access code that was typed.
    EXPECT_EQ(client_code(), "ORV-ZZ99YY88");

    FakeSync unknown;
    unknown.db = db.get();
    // The first bootstrap left a client code behind. Unless it is cleared, the second call would
    // be stopped by that code and not by the unknown access code.
    db->set_setting("customer_id_persistent_code", "");
    EXPECT_EQ(ui::bootstrap_from_code(*db, &unknown, "RMT-NOBODY00"), BootstrapOutcome::UnknownCode);
    EXPECT_EQ(unknown.restores, 0);
}

TEST_F(CodeBootstrapTest, AStoreThatHoldsDataIsNeverFilledFromALoginCode) {
    // A single customer is enough for the store to count as holding data.
    conn().execute("INSERT INTO customers (name) VALUES (?)", Json::array({"زبون"}));
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "ORV-AB12CD34"), BootstrapOutcome::StoreHoldsData);
    EXPECT_EQ(sync.restores, 0);
    EXPECT_EQ(client_code(), "");
}

TEST_F(CodeBootstrapTest, AnExistingClientCodeIsNeverReplacedFromTheLoginScreen) {
    db->set_setting("customer_id_persistent_code", "ORV-OWNER001");
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "ORV-STRANGER"), BootstrapOutcome::ClientCodeExists);
    EXPECT_EQ(client_code(), "ORV-OWNER001");
    EXPECT_EQ(sync.restores, 0);
}

TEST_F(CodeBootstrapTest, ARestoreThatFailsOrBringsNothingBackIsAFailureAndLeavesNoClientCode) {
    // The engine reports success but 0 items, which must still count as a failure. The client code
    // stored for the restore is taken out again, so another attempt is not blocked by it.
    sync.answer = {true, "done", 0};
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "ORV-AB12CD34"), BootstrapOutcome::RestoreFailed);
    EXPECT_EQ(client_code(), "");
    sync.answer = {false, "timeout", 0};
    EXPECT_EQ(ui::bootstrap_from_code(*db, &sync, "ORV-AB12CD34"), BootstrapOutcome::RestoreFailed);
    EXPECT_EQ(client_code(), "");
}

TEST_F(CodeBootstrapTest, WithoutASynchronisationEngineNothingIsAsked) {
    // A null engine is a valid argument with its own outcome, and the code must not be stored in
    // that case.
    EXPECT_EQ(ui::bootstrap_from_code(*db, nullptr, "ORV-AB12CD34"), BootstrapOutcome::NoSyncEngine);
    EXPECT_EQ(client_code(), "");
}
