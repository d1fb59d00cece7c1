// Order matters: each style sheet overrides the ones before it, and the components' own styles come last.
import "./styles/library";
import "./styles/theme.css";
import "./styles/shared.css";

import { createPinia } from "pinia";
import { createApp } from "vue";
import App from "./App.vue";

createApp(App).use(createPinia()).mount("#app");
