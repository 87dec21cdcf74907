#include "app/context_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

namespace quorvex::app {
namespace {

TEST(ContextThread, WorkRunsOnAnotherThreadWithTheRequestedStack) {
  std::size_t stack = 0;
  pthread_t worker{};
  const bool ran = run_on_thread_with_stack(kContextThreadStackBytes, [&] {
    worker = pthread_self();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran);
  EXPECT_FALSE(pthread_equal(worker, pthread_self()));
  EXPECT_GE(stack, kContextThreadStackBytes);
}

TEST(ContextThread, ContextIsBuiltWithTheMainWindow) {
  auto context = build_app_context_on_large_stack(std::nullopt);
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_FALSE(context->config.identifier.empty());
  EXPECT_EQ(context->config.main_window.label, "main");
}

}  // namespace
}  // namespace quorvex::app
